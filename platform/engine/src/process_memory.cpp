#include "kavisto/engine/process_memory.h"

#include "kavisto/channels/kept_memory.h"

#include <malloc.h>

namespace kv {

namespace {

// Blocks from 4 MiB up (a full-size picture's planes, a large document's text) are mapped on their
// own and go straight back to the system when freed: left in a heap, they became holes that the
// blocks around them kept from going back, and a long sync's peak grew with its length. A heap
// keeps up to 16 MiB free at its top, more than a 10,000-node value tree takes (about 10 MB).
constexpr int kMmapThreshold = int(kHeapMapsFrom);
constexpr int kTrimThreshold = 16 << 20;
// Each heap keeps its freed decode buffers and its free top. By default every thread that ever
// took a turn at decoding (pools rotate their threads) may get a heap of its own, up to eight
// per core, so a long sync grew by as many heaps at their peak. The few threads that decode at
// once share two.
constexpr int kMaxHeaps = 2;

} // namespace

void configureProcessMemory()
{
    mallopt(M_MXFAST, 0);
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_ARENA_MAX, kMaxHeaps);
}

} // namespace kv
