// How the process's allocator is set up; called first thing by the host (and by anything that
// stands in for it, such as the benchmarks), before other threads start.
#pragma once

namespace kv {

// Small freed blocks go straight back to their heap's free lists, where neighbours merge, rather
// than into the allocator's fast bins. Large value trees are decoded on a channel worker and freed
// on another thread; in fast bins their tens of thousands of blocks stay unmerged, so the next
// decode picks them up one cold block at a time and the store thread's next large request stops
// to merge them first. Merged blocks reach the top of their heap, which keeps up to 8 MiB free
// there and gives the rest back to the system. All threads share two heaps, so memory a thread
// freed serves the next thread's decode instead of staying in a heap of its own.
void configureProcessMemory();

} // namespace kv
