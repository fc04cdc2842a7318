// Which freed buffers the codec and the document store keep for their next large message,
// record or text.
#pragma once

#include <cstddef>

namespace kv {

// The process's heap maps blocks from this size up on their own: freed, they go back to the
// system, and the next one of that size is faulted in page by page.
inline constexpr std::size_t kHeapMapsFrom = std::size_t(4) << 20;

// Mapped buffers from this size up are kept: faulting a document of tens of thousands of nodes in
// afresh on every write costs more than the write. Smaller mapped ones go back to the system,
// though writing a tree of 20,000 nodes takes nearly three times as long for it: a sync writes
// its project's document (4 MB at 5,000 photos) several times a second, and kept between its
// writes, these buffers raised the sync's peak memory.
inline constexpr std::size_t kKeptMappedFrom = std::size_t(16) << 20;

// Kept buffers below this cost little whatever holds them.
inline constexpr std::size_t kKeptFreelyBelow = std::size_t(1) << 20;

// Larger ones are given back after their use: a document that large is written seldom.
inline constexpr std::size_t kKeptUpTo = std::size_t(64) << 20;

// A freed buffer under the mapping size stays in the heap's free memory, where the next large
// buffer finds it: kept apart instead, each copy along a write of a large document (message,
// text, record) holds memory of its own, and a long sync's growing document ties up several
// times its size. A mapped one is kept from kKeptMappedFrom up only.
constexpr bool worthKeeping(std::size_t capacity)
{
    return capacity < kKeptFreelyBelow || (capacity >= kKeptMappedFrom && capacity <= kKeptUpTo);
}

} // namespace kv
