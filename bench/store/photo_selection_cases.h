// The photo-selection writers on a 10,000-node document, through the feature's data source.
#pragma once

#include "bench_measure.h"

#include <QCoroTask>

namespace kv::bench {

// Prints one line per case: median wall time, the plain get and set of the same document as
// reference with the ratio, and the longest UI-thread stall.
QCoro::Task<void> photoSelectionCases(StallMeter* stalls);

} // namespace kv::bench
