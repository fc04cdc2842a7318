// Small blocks freed in numbers, on the thread that took them or on another one, are left in no
// fast bin once the process is set up as the host sets it up.
#include "kavisto/engine/process_memory.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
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

} // namespace
} // namespace kv::test
