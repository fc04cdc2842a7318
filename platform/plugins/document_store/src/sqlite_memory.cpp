#include "sqlite_memory.h"

#include "kavisto/channels/kept_memory.h"
#include "kavisto/channels/log_categories.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace kv::document_store {

namespace {

// Blocks from this size up hold one record or value of a whole document.
constexpr size_t kLargeBlock = size_t(1) << 20;
constexpr size_t kMaxKeptBlocks = 2;
constexpr size_t kMaxKeptBytes = size_t(64) << 20;
// Each block starts with its capacity: SQLite asks for the size of what it was given.
constexpr size_t kHeader = 8;

// Large blocks come in sizes an eighth of a power of two apart, so a document that grows a little
// still fits the block its last write left, and rounding a size twice changes nothing.
size_t capacityFor(size_t size)
{
    if (size < kLargeBlock)
        return (size + 7) / 8 * 8;
    size_t power = kLargeBlock;
    while (power <= size / 2)
        power *= 2;
    const size_t step = power / 8;
    const size_t capacity = (size + step - 1) / step * step;
    return capacity <= size_t(INT_MAX) - kHeader ? capacity : (size + 7) / 8 * 8;
}

size_t& capacityOf(void* payload)
{
    return *reinterpret_cast<size_t*>(static_cast<char*>(payload) - kHeader);
}

// Freed mapped blocks of the largest documents, kept for reuse: without them every write of such a
// document would touch a fresh page every 4 KiB of it, which costs more than the write.
// Never destroyed: SQLite may free memory while the process ends.
struct KeptBlocks {
    std::mutex mutex;
    std::vector<void*> blocks; // payloads
    size_t bytes = 0;

    void* take(size_t size)
    {
        std::lock_guard lock(mutex);
        auto best = blocks.end();
        for (auto it = blocks.begin(); it != blocks.end(); ++it) {
            // A block more than twice the request would stay tied up in a small allocation.
            if (capacityOf(*it) >= size && capacityOf(*it) / 2 <= size
                && (best == blocks.end() || capacityOf(*it) < capacityOf(*best)))
                best = it;
        }
        if (best == blocks.end())
            return nullptr;
        void* payload = *best;
        bytes -= capacityOf(payload);
        blocks.erase(best);
        return payload;
    }

    // Keeps the block or frees it; smaller blocks kept give way to a larger one.
    void keep(void* payload)
    {
        const size_t capacity = capacityOf(payload);
        if (capacity > kMaxKeptBytes) {
            std::free(static_cast<char*>(payload) - kHeader);
            return;
        }
        std::vector<void*> released;
        {
            std::lock_guard lock(mutex);
            std::sort(blocks.begin(), blocks.end(), [](void* a, void* b) { return capacityOf(a) < capacityOf(b); });
            while (!blocks.empty() && (blocks.size() >= kMaxKeptBlocks || bytes + capacity > kMaxKeptBytes)
                   && capacityOf(blocks.front()) < capacity) {
                bytes -= capacityOf(blocks.front());
                released.push_back(blocks.front());
                blocks.erase(blocks.begin());
            }
            if (blocks.size() < kMaxKeptBlocks && bytes + capacity <= kMaxKeptBytes) {
                blocks.push_back(payload);
                bytes += capacity;
            } else {
                released.push_back(payload);
            }
        }
        for (void* block : released)
            std::free(static_cast<char*>(block) - kHeader);
    }
};

KeptBlocks& keptBlocks()
{
    static auto* kept = new KeptBlocks;
    return *kept;
}

void* allocate(int bytes)
{
    if (bytes <= 0)
        return nullptr;
    const size_t capacity = capacityFor(size_t(bytes));
    if (capacity >= kKeptMappedFrom) {
        if (void* payload = keptBlocks().take(size_t(bytes)))
            return payload;
    }
    auto* raw = static_cast<char*>(std::malloc(kHeader + capacity));
    if (!raw)
        return nullptr;
    void* payload = raw + kHeader;
    capacityOf(payload) = capacity;
    return payload;
}

void release(void* payload)
{
    if (!payload)
        return;
    if (capacityOf(payload) >= kKeptMappedFrom)
        keptBlocks().keep(payload);
    else
        std::free(static_cast<char*>(payload) - kHeader);
}

int sizeOf(void* payload)
{
    return payload ? int(capacityOf(payload)) : 0;
}

void* reallocate(void* payload, int bytes)
{
    if (!payload)
        return allocate(bytes);
    const size_t capacity = capacityOf(payload);
    // A small block that fits stays; a large one only while the request is large too.
    if (size_t(bytes) <= capacity && (capacity < kLargeBlock || size_t(bytes) >= capacity / 2))
        return payload;
    void* moved = allocate(bytes);
    if (!moved)
        return nullptr;
    std::memcpy(moved, payload, std::min(capacity, size_t(bytes)));
    release(payload);
    return moved;
}

int roundedSize(int bytes)
{
    return bytes <= 0 ? 0 : int(capacityFor(size_t(bytes)));
}

int initialize(void*)
{
    return SQLITE_OK;
}

void shutDown(void*) {}

} // namespace

void installSqliteMemory()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static const sqlite3_mem_methods methods{&allocate,   &release,    &reallocate, &sizeOf,
                                                 &roundedSize, &initialize, &shutDown,   nullptr};
        if (sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) != SQLITE_OK)
            qCDebug(lcStore) << "SQLite was in use already; it keeps its own allocator";
    });
}

} // namespace kv::document_store
