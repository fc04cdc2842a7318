// The portfolio container listing and updating portfolios with large galleries.
#pragma once

#include "bench_measure.h"

#include <QCoroTask>

namespace kv::bench {

// Prints one line per case: median wall time, a bare query or write of the same documents as
// reference with the ratio, and the longest UI-thread stall.
QCoro::Task<void> portfolioCases(StallMeter* stalls);

} // namespace kv::bench
