// Small blocks freed in numbers, on the thread that took them or on another one, are left in no
// fast bin once the process is set up as the host sets it up.
#include "kavisto/engine/process_memory.h"

#include <gtest/gtest.h>

#include <malloc.h>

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

TEST_P(ProcessMemory, LeavesNoFreedSmallBlockInAFastBin)
{
    configureProcessMemory();
    const FreedBlocks& blocks = GetParam();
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
    EXPECT_EQ(mallinfo2().fsmblks, 0u);
}

INSTANTIATE_TEST_SUITE_P(Blocks, ProcessMemory,
                         ::testing::Values(FreedBlocks{"text16", 16, false}, FreedBlocks{"text48", 48, true},
                                           FreedBlocks{"entry64", 64, false}, FreedBlocks{"node112", 112, true},
                                           FreedBlocks{"largest120", 120, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kv::test
