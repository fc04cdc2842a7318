#include "kavisto/engine/process_memory.h"

#include <malloc.h>

namespace kv {

namespace {

// Blocks from 16 MiB up (full-size pictures) are mapped on their own and go straight back to the
// system when freed; a heap keeps up to 16 MiB free at its top, more than a 10,000-node value
// tree takes (about 10 MB).
constexpr int kMmapThreshold = 16 << 20;
constexpr int kTrimThreshold = 16 << 20;

} // namespace

void configureProcessMemory()
{
    mallopt(M_MXFAST, 0);
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

} // namespace kv
