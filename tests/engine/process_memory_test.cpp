// Once the process is set up as the host sets it up, small blocks freed in numbers, on the thread
// that took them or on another one, are left in no fast bin, threads share two heaps, a picture's
// plane goes back to the system when freed, and so does a freed value tree's memory.
#include "kavisto/engine/process_memory.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace kv::test {
namespace {

struct FreedBlocks {
    const char* name;
    size_t size;
    bool allocatedOnAnotherThread;
};

class ProcessMemory : public ::testing::TestWithParam<FreedBlocks> {};

// The sanitizer's allocator has no fast bins and ignores the settings.
constexpr bool kSanitizedAllocator =
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// In a child of its own, so the settings reach no other test of this program.
TEST_P(ProcessMemory, LeavesNoFreedSmallBlockInAFastBin)
{
    if (kSanitizedAllocator)
        GTEST_SKIP() << "the sanitizer's allocator has no fast bins";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FreedBlocks& blocks = GetParam();
    EXPECT_EXIT(
        {
            configureProcessMemory();
            std::vector<void*> taken(5000);
            const auto take = [&] {
                for (void*& block : taken)
                    block = std::malloc(blocks.size);
            };
            if (blocks.allocatedOnAnotherThread)
                std::thread(take).join();
            else
                take();
            for (void* block : taken)
                std::free(block);
            const size_t left = mallinfo2().fsmblks;
            std::fprintf(stderr, "%zu bytes left in fast bins\n", left);
            ::_exit(left == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "bytes left in fast bins");
}

INSTANTIATE_TEST_SUITE_P(Blocks, ProcessMemory,
                         ::testing::Values(FreedBlocks{"text16", 16, false}, FreedBlocks{"text48", 48, true},
                                           FreedBlocks{"entry64", 64, false}, FreedBlocks{"node112", 112, true},
                                           FreedBlocks{"largest120", 120, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The heaps the allocator has made so far.
int heapCount()
{
    char* report = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&report, &size);
    malloc_info(0, stream);
    std::fclose(stream);
    int heaps = 0;
    for (std::string text(report, size); text.find("<heap nr=") != std::string::npos;
         text.erase(0, text.find("<heap nr=") + 1))
        ++heaps;
    std::free(report);
    return heaps;
}

// Threads that allocate at the same moment share the process's two heaps instead of each
// taking one of its own.
TEST(ProcessMemoryHeaps, ThreadsThatAllocateAtOnceShareTwoHeaps)
{
    if (kSanitizedAllocator)
        GTEST_SKIP() << "the sanitizer's allocator has heaps of its own";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            configureProcessMemory();
            const int before = heapCount();
            constexpr int kThreads = 8;
            // Each thread holds its block until every one has taken one, so none can wait for
            // another's heap by turns.
            std::barrier allHold(kThreads);
            std::vector<std::thread> threads;
            for (int i = 0; i < kThreads; ++i) {
                threads.emplace_back([&allHold] {
                    void* block = std::malloc(64 << 10);
                    allHold.arrive_and_wait();
                    std::free(block);
                });
            }
            for (std::thread& thread : threads)
                thread.join();
            const int after = heapCount();
            std::fprintf(stderr, "%d heaps before, %d after\n", before, after);
            ::_exit(after <= std::max(before, 2) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "heaps before");
}

// A chroma plane of a large progressive picture (2820 x 1586 coefficients of two bytes, 9 MB) or
// a document's text of a few megabytes: left in a heap, such blocks became holes a long sync
// never gave back.
TEST(ProcessMemoryHeaps, AMegabytesLargeBlockGoesBackToTheSystemWhenFreed)
{
    if (kSanitizedAllocator)
        GTEST_SKIP() << "the sanitizer's allocator maps blocks by rules of its own";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            configureProcessMemory();
            bool allMapped = true;
            for (const size_t size : {size_t(4200) << 10, size_t(9) << 20}) {
                const size_t before = mallinfo2().hblkhd;
                void* block = std::malloc(size);
                static_cast<volatile char*>(block)[0] = 1; // a block never used is not allocated at all
                const size_t held = mallinfo2().hblkhd;
                std::free(block);
                const size_t after = mallinfo2().hblkhd;
                std::fprintf(stderr, "%zu bytes: %zu mapped before, %zu held, %zu after\n", size, before, held, after);
                allMapped = allMapped && held >= before + size && after == before;
            }
            ::_exit(allMapped ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "mapped before");
}

// A large project's value tree, tens of thousands of small blocks, freed between a sync's batches:
// kept at the top of its heap, it raised the sync's peak by as much.
TEST(ProcessMemoryHeaps, AFreedValueTreeOfTenMegabytesGoesBackToTheSystem)
{
    if (kSanitizedAllocator)
        GTEST_SKIP() << "the sanitizer's allocator keeps freed memory by rules of its own";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            configureProcessMemory();
            const size_t before = mallinfo2().arena;
            std::vector<void*> nodes(100'000);
            for (void*& node : nodes)
                static_cast<volatile char*>(node = std::malloc(100))[0] = 1;
            const size_t held = mallinfo2().arena;
            for (void* node : nodes)
                std::free(node);
            const size_t after = mallinfo2().arena;
            std::fprintf(stderr, "heap %zu bytes before, %zu held, %zu after\n", before, held, after);
            const bool heldTheTree = held >= before + (8 << 20);
            ::_exit(heldTheTree && after <= before + (3 << 20) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "bytes before");
}

} // namespace
} // namespace kv::test
