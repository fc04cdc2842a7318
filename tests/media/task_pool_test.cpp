/*
 * Runs a TaskPool with coroutines that stop at hand-opened gates, so a test decides when a running
 * task may end and can look at the pool in between. give() passes a gated task to pool.run() and
 * the result to record(), which files the value or error text in the Log under the task's number.
 * Waiting until the Log holds enough outcomes is how the tests know that work is over. The
 * coroutines keep plain pointers to the Log and the gates, so both must outlive the tasks still
 * running.
 */
#include "core/utils/task_pool.h"

#include "test_gate.h"
#include "test_wait.h"

#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

using kv::core::TaskPool;
using kv::core::TaskPoolClosed;
using kv::test::Gate;
using kv::test::waitFor;

namespace {

// What the tasks did, in order, and how many ran at once at most.
struct Log {
    std::vector<QString> events;
    int running = 0;
    int mostRunning = 0;
    std::map<int, QString> outcomes; // task number → value or "error: ..."

    // Compares the whole event, so "start 10" does not count as a start of task 1.
    bool started(int task) const { return std::find(events.begin(), events.end(), QStringLiteral("start %1").arg(task)) != events.end(); }
    int startedCount() const { return int(std::count_if(events.begin(), events.end(), [](const QString& e) { return e.startsWith("start"); })); }
};

QCoro::Task<int> gatedTask(Log* log, Gate* gate, int number, bool failAfterWait)
{
    log->events.push_back(QStringLiteral("start %1").arg(number));
    // The increment sits inside the max so that the peak includes this task: with two already
    // running, a third makes both numbers 3.
    log->mostRunning = std::max(log->mostRunning, ++log->running);
    co_await gate->wait();
    // Counted down before the possible throw, so a failing task also counts as ended.
    --log->running;
    log->events.push_back(QStringLiteral("end %1").arg(number));
    if (failAfterWait)
        throw std::runtime_error("task failed");
    co_return number * 10;
}

// A coroutine that throws before its first wait.
QCoro::Task<int> failingAtOnce(Log* log, int number)
{
    log->events.push_back(QStringLiteral("start %1").arg(number));
    throw std::runtime_error("bad input");
    // Never reached, but a function is a coroutine only if it contains a co_ keyword. Without this
    // line the exception would leave the call itself instead of being kept in the returned task.
    co_return 0;
}

// Awaits one pool result and writes what it was into the log.
QCoro::Task<void> record(QCoro::Task<int> result, Log* log, int number)
{
    try {
        // The right side is evaluated first, so the map gets its entry only when the result is
        // there. That lets the tests read outcomes.size() as the number of finished tasks.
        log->outcomes[number] = QString::number(co_await std::move(result));
    } catch (const std::exception& error) {
        log->outcomes[number] = QStringLiteral("error: ") + error.what();
    }
}

// Each gate has its own heap allocation, so a pointer given to a task stays valid when the vector
// grows. Indexes start at 0 and task numbers at 1: gates[0] holds back task 1.
struct Gates {
    explicit Gates(int count)
    {
        for (int i = 0; i < count; ++i)
            items.push_back(std::make_unique<Gate>());
    }
    Gate* operator[](int i) { return items[size_t(i)].get(); }
    std::vector<std::unique_ptr<Gate>> items;
};

void give(TaskPool& pool, Log& log, Gate* gate, int number, bool fail = false)
{
    // The task returned by record() is dropped on purpose: a QCoro coroutine starts at once and
    // runs to its end without its handle.
    record(pool.run([&log, gate, number, fail] { return gatedTask(&log, gate, number, fail); }), &log, number);
}

} // namespace

TEST(TaskPool, WithOneSlotTasksRunStrictlyOneAfterAnother)
{
    Log log;
    Gates gates(3);
    TaskPool pool(1);
    for (int i = 0; i < 3; ++i)
        give(pool, log, gates[i], i + 1);
    EXPECT_EQ(log.events, std::vector<QString>{"start 1"});
    EXPECT_EQ(pool.queued(), 2);

    gates[1]->open(); // the second may not start before the first ends
    QCoreApplication::processEvents();
    EXPECT_FALSE(log.started(2));
    EXPECT_EQ(pool.running(), 1);
    gates[0]->open();
    // The gate of task 2 is already open, so ending task 1 carries both to their outcome, while
    // task 3 stops at its closed gate.
    ASSERT_TRUE(waitFor([&] { return log.outcomes.size() == 2; }));
    ASSERT_TRUE(waitFor([&] { return log.started(3); }));
    gates[2]->open();
    ASSERT_TRUE(waitFor([&] { return log.outcomes.size() == 3; }));
    EXPECT_EQ(log.events, (std::vector<QString>{"start 1", "end 1", "start 2", "end 2", "start 3", "end 3"}));
    EXPECT_EQ(log.outcomes, (std::map<int, QString>{{1, "10"}, {2, "20"}, {3, "30"}}));
    EXPECT_EQ(log.mostRunning, 1);
}

TEST(TaskPool, TenTasksOverThreeSlots)
{
    Log log;
    Gates gates(10);
    TaskPool pool(3);
    for (int i = 0; i < 10; ++i) {
        give(pool, log, gates[i], i + 1);
        EXPECT_EQ(log.startedCount(), std::min(i + 1, 3)) << "the first three start inside their run()";
    }
    // gates[1] belongs to task 2. One freed slot may start one queued task, so 4 starts and 5 does
    // not.
    gates[1]->open();
    ASSERT_TRUE(waitFor([&] { return log.started(4); }));
    EXPECT_FALSE(log.started(5));
    // Finishing the rest in reverse order still starts the queue in order.
    for (int i = 9; i >= 0; --i)
        gates[i]->open();
    ASSERT_TRUE(waitFor([&] { return log.outcomes.size() == 10; }));
    std::vector<QString> starts;
    for (const QString& event : log.events)
        if (event.startsWith("start"))
            starts.push_back(event);
    std::vector<QString> expected;
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
        expected.push_back(QStringLiteral("start %1").arg(i));
    EXPECT_EQ(starts, expected);
    EXPECT_EQ(log.mostRunning, 3);
    EXPECT_EQ(log.outcomes[7], "70");
    EXPECT_EQ(pool.running(), 0);
}

TEST(TaskPool, AnErrorReachesOnlyItsOwnTaskAndFreesTheSlot)
{
    Log log;
    Gates gates(2);
    TaskPool pool(1);
    // Thrown by a coroutine before its first wait, and by a plain function before any coroutine.
    record(pool.run([&log] { return failingAtOnce(&log, 1); }), &log, 1);
    record(pool.run([]() -> QCoro::Task<int> { throw std::logic_error("no task made"); }), &log, 2);
    give(pool, log, gates[0], 3, /*fail=*/true);
    give(pool, log, gates[1], 4);
    EXPECT_EQ(log.outcomes[1], "error: bad input");
    // count() looks without inserting; outcomes[2] would create an empty entry and spoil the later
    // size checks.
    ASSERT_TRUE(waitFor([&] { return log.outcomes.count(2) == 1; }));
    EXPECT_EQ(log.outcomes[2], "error: no task made");
    ASSERT_TRUE(waitFor([&] { return log.started(3); }));
    gates[0]->open();
    gates[1]->open();
    ASSERT_TRUE(waitFor([&] { return log.outcomes.size() == 4; }));
    EXPECT_EQ(log.outcomes[3], "error: task failed");
    EXPECT_EQ(log.outcomes[4], "40");
}

TEST(TaskPool, EveryQueuedTaskStartsWhenAllFail)
{
    Log log;
    Gates gates(6);
    TaskPool pool(2);
    for (int i = 0; i < 6; ++i) {
        // Opened beforehand, so no task has to be released by hand. If a failure kept its slot,
        // the two slots would be used up after two tasks and the wait below would time out.
        gates[i]->open();
        give(pool, log, gates[i], i + 1, /*fail=*/true);
    }
    ASSERT_TRUE(waitFor([&] { return log.outcomes.size() == 6; }));
    EXPECT_EQ(log.startedCount(), 6);
    for (const auto& [number, outcome] : log.outcomes)
        EXPECT_EQ(outcome, "error: task failed") << number;
}

TEST(TaskPool, VoidTasksAndALimitBelowOne)
{
    TaskPool pool(0);
    EXPECT_EQ(pool.maxConcurrent(), 1);
    Gate gate;
    bool done = false;
    auto task = pool.run([&gate] { return gate.wait(); });
    EXPECT_EQ(pool.running(), 1);
    // The lambda captures nothing and takes parameters instead: those are moved into the
    // coroutine's frame, while captures would die with the lambda object at the end of this
    // statement.
    [](QCoro::Task<void> pending, bool* flag) -> QCoro::Task<void> {
        co_await std::move(pending);
        *flag = true;
    }(std::move(task), &done);
    gate.open();
    EXPECT_TRUE(waitFor([&] { return done; }));
}

TEST(TaskPool, DroppingThePoolFailsWhatHasNotStartedAndLetsTheRunningFinish)
{
    Log log;
    Gates gates(3);
    auto pool = std::make_unique<TaskPool>(1);
    for (int i = 0; i < 3; ++i)
        give(*pool, log, gates[i], i + 1);
    // Task 1 is at its gate and tasks 2 and 3 are queued, so two outcomes must arrive before any
    // gate opens.
    pool.reset();
    ASSERT_TRUE(waitFor([&] { return log.outcomes.size() == 2; }));
    EXPECT_EQ(log.outcomes[2], QStringLiteral("error: ") + TaskPoolClosed().what());
    EXPECT_EQ(log.outcomes[3], QStringLiteral("error: ") + TaskPoolClosed().what());
    gates[0]->open();
    ASSERT_TRUE(waitFor([&] { return log.outcomes.size() == 3; }));
    EXPECT_EQ(log.outcomes[1], "10");
    EXPECT_FALSE(log.started(2));
}
