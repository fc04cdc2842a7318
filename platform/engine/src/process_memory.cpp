#include "kavisto/engine/process_memory.h"

#include "kavisto/channels/kept_memory.h"

#include <malloc.h>

namespace kv {

namespace {

// Blocks from 4 MiB up (a full-size picture's planes, a large document's text) are mapped on their
// own and go straight back to the system when freed: left in a heap, they became holes that the
// blocks around them kept from going back, and a long sync's peak grew with its length.
constexpr int kMmapThreshold = int(kHeapMapsFrom);
// A heap keeps up to 8 MiB free at its top. With 16 MiB, the value tree a sync reads for each batch
// (about 10 MB at 5,000 photos) stayed in its heap between batches and raised the sync's peak by
// as much; now each read faults its pages in again, a few milliseconds on a worker. 2 MiB spared
// the sync no more, and a grid flung through 10,000 photos then grew more over where it started.
constexpr int kTrimThreshold = 8 << 20;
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
