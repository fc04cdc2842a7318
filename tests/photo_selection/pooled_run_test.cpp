// A pooled run whose task fails while others still run: the error reaches the caller only after
// every task given to the pool has ended, since those tasks write into the caller's frame.
#include "features/photo_selection/presentation/bloc/pooled_run.h"
#include "test_await.h"
#include "test_gate.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace kv::test {
namespace {

struct Seen {
    int started = 0;
    int running = 0;
    // Tasks still running when the error reached the caller; -1 before it did.
    int runningAtError = -1;
    std::string error;
    bool callerEnded = false;
};

// Waits for the gate, then writes into the caller's frame.
QCoro::Task<int> slowTask(std::shared_ptr<Seen> seen, Gate* gate, int* frameSlot)
{
    ++seen->started;
    ++seen->running;
    co_await gate->wait();
    *frameSlot += 1;
    --seen->running;
    co_return 1;
}

QCoro::Task<int> failingTask(std::shared_ptr<Seen> seen, Gate* gate)
{
    ++seen->started;
    co_await gate->wait();
    throw std::runtime_error("copy failed");
}

// The caller keeps what the tasks write in its own frame, as the import and the sync runs do.
QCoro::Task<void> caller(core::TaskPool* pool, std::shared_ptr<Seen> seen, Gate* failNow, Gate* finishNow)
{
    int writtenByTasks = 0;
    try {
        co_await photo_selection::runPooled<int>(pool, 12, [&](size_t i) {
            return i == 0 ? failingTask(seen, failNow) : slowTask(seen, finishNow, &writtenByTasks);
        });
    } catch (const std::exception& error) {
        seen->error = error.what();
        seen->runningAtError = seen->running;
    }
    seen->callerEnded = true;
}

TEST(PooledRunTest, AFailedTaskReachesTheCallerOnlyAfterEveryGivenTaskHasEnded)
{
    // Two run at a time, eight are given ahead.
    core::TaskPool pool(2);
    auto seen = std::make_shared<Seen>();
    Gate failNow;
    Gate finishNow;
    QCoro::Task<void> run = caller(&pool, seen, &failNow, &finishNow);
    ASSERT_EQ(seen->started, 2);

    // The first task fails while the two others still wait.
    failNow.open();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(seen->callerEnded);
    EXPECT_EQ(seen->runningAtError, -1);

    finishNow.open();
    ASSERT_TRUE(waitFor([&] { return seen->callerEnded; }));
    EXPECT_EQ(seen->error, "copy failed");
    EXPECT_EQ(seen->runningAtError, 0);
    // The tasks the pool had been given before the failure ran to their end; none was given after.
    EXPECT_EQ(seen->started, 8);
    await(std::move(run));
}

} // namespace
} // namespace kv::test
