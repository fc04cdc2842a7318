#include "kavisto/engine/process_memory.h"

#include <malloc.h>

namespace kv {

namespace {

// The ceiling of the allocator's own sliding thresholds on 64-bit systems.
constexpr int kMmapThreshold = 32 << 20;
constexpr int kTrimThreshold = 2 * kMmapThreshold;

} // namespace

void configureProcessMemory()
{
    mallopt(M_MXFAST, 0);
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

} // namespace kv
