// A hand-over's progress, as its progress dialog shows it: the runs' one progress value.
#pragma once

#include "core/utils/run_progress.h"

namespace kv::core {

using HandOverProgress = RunProgress;

} // namespace kv::core
