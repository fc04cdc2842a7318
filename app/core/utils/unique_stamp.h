// Millisecond stamps for names that must never repeat within a run: the current time in
// milliseconds since the epoch, moved past the last stamp given when the clock has not.
#pragma once

#include <QtGlobal>

namespace kv::core {

qint64 nextUniqueMillis();

} // namespace kv::core
