// A plug-in's own thread: waiting for its queue returns only once the jobs queued before have run.
#include "kavisto/channels/serial_thread.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

namespace kv::test {
namespace {

TEST(SerialThread, WaitingForTheQueueReturnsOnceEveryJobQueuedBeforeHasRun)
{
    SerialThread thread(QStringLiteral("serial-test"));
    std::vector<int> ran; // written on the thread only, read here once it has answered
    std::promise<void> gate;
    const std::shared_future<void> opened = gate.get_future().share();
    thread.run([opened, &ran]() {
        opened.wait();
        ran.push_back(1);
    });
    thread.run([&ran]() { ran.push_back(2); });
    // Opened from elsewhere while this thread waits for the queue.
    std::thread opener([&gate]() { gate.set_value(); });
    thread.waitForQueued();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    opener.join();
}

} // namespace
} // namespace kv::test
