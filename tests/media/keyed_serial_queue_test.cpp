/*
 * Checks that tasks sharing a key run one after another while different keys overlap, and what
 * becomes of them when one fails or the queue is destroyed. Each task notes its start, waits at a
 * gate the test controls and then updates a counter, so the test decides when it may finish. A
 * second coroutine awaits the queue's result and stores the value or error by task name. Events
 * show the order of the work, outcomes show what callers received, and waitFor lets pending
 * continuations run.
 */
#include "core/utils/keyed_serial_queue.h"

#include "test_gate.h"
#include "test_wait.h"

#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

using kv::core::KeyedSerialQueue;
using kv::test::Gate;
using kv::test::waitFor;

namespace {

// Shared by all coroutines of a test through a pointer or reference, so it is declared before the
// queue and must outlive every task still running.
struct Log {
    std::vector<QString> events;
    std::map<QString, QString> outcomes; // task name → value or "error: ..."
    bool has(const QString& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
};

// Reads a counter, waits, then writes it back plus one: two of these interleaved lose a count.
QCoro::Task<int> readWaitWrite(Log* log, Gate* gate, int* counter, QString name, bool fail)
{
    log->events.push_back("start " + name);
    // The value is read before the suspension and written after it, which makes overlap visible:
    // three interleaved tasks would all read 0 and leave the counter at 1 instead of 3.
    const int read = *counter;
    co_await gate->wait();
    if (fail)
        throw std::runtime_error("write refused");
    *counter = read + 1;
    log->events.push_back("end " + name);
    co_return *counter;
}

// Turns both ways a task can end into an entry in the log. The parameters are taken by value
// because the coroutine keeps running after its caller has returned.
QCoro::Task<void> record(QCoro::Task<int> result, Log* log, QString name)
{
    try {
        log->outcomes[name] = QString::number(co_await std::move(result));
    } catch (const std::exception& error) {
        log->outcomes[name] = QStringLiteral("error: ") + error.what();
    }
}

// Notes when the caller of a task goes on after its result.
QCoro::Task<void> noteWhenAwaited(QCoro::Task<int> result, Log* log, QString name)
{
    co_await std::move(result);
    log->events.push_back("after " + name);
}

// The returned task is dropped on purpose: a QCoro coroutine starts at once and goes on without
// its Task object. The lambda copies the name and pointers because the queue may call it long
// after this function has returned; the log, gate and counter stay with the test.
void submit(KeyedSerialQueue& queue, QString key, Log& log, Gate* gate, int* counter, QString name, bool fail = false)
{
    record(queue.run(key, [&log, gate, counter, name, fail] { return readWaitWrite(&log, gate, counter, name, fail); }), &log, name);
}

} // namespace

TEST(KeyedSerialQueue, OneTaskPerKeyAtATimeInTheOrderGiven)
{
    Log log;
    Gate first, second, third;
    int counter = 0;
    KeyedSerialQueue queue;
    submit(queue, "album-1", log, &first, &counter, "a");
    submit(queue, "album-1", log, &second, &counter, "b");
    submit(queue, "album-1", log, &third, &counter, "c");
    // The first task has started inside run() and stands at its gate; the others have not been
    // called.
    EXPECT_EQ(log.events, std::vector<QString>{"start a"});

    // The gates are opened in reverse, so only the queue can hold back "b" and "c" while "a" is
    // unfinished.
    third.open();
    second.open();
    EXPECT_FALSE(log.has("start b"));
    first.open();
    ASSERT_TRUE(waitFor([&] { return log.outcomes.size() == 3; }));
    EXPECT_EQ(log.events, (std::vector<QString>{"start a", "end a", "start b", "end b", "start c", "end c"}));
    EXPECT_EQ(counter, 3) << "no write was lost";
    EXPECT_EQ(log.outcomes, (std::map<QString, QString>{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
    EXPECT_EQ(queue.busyKeys(), 0);
}

TEST(KeyedSerialQueue, DifferentKeysRunTogether)
{
    Log log;
    Gate gateA, gateB;
    int counterA = 0, counterB = 0;
    KeyedSerialQueue queue;
    submit(queue, "project-a", log, &gateA, &counterA, "a");
    submit(queue, "project-b", log, &gateB, &counterB, "b");
    EXPECT_TRUE(log.has("start a"));
    EXPECT_TRUE(log.has("start b"));
    EXPECT_EQ(queue.busyKeys(), 2);
    gateB.open();
    ASSERT_TRUE(waitFor([&] { return log.outcomes.count("b") == 1; }));
    // Finishing "b" must not release or disturb the other key, whose task still waits at its own
    // gate.
    EXPECT_EQ(log.outcomes.count("a"), 0u);
    EXPECT_EQ(queue.busyKeys(), 1);
    gateA.open();
    ASSERT_TRUE(waitFor([&] { return log.outcomes.size() == 2; }));
    EXPECT_EQ(queue.busyKeys(), 0);
}

TEST(KeyedSerialQueue, AFailedTaskDoesNotBlockTheNext)
{
    Log log;
    Gate gate;
    int counter = 0;
    KeyedSerialQueue queue;
    submit(queue, "k", log, &gate, &counter, "fails", /*fail=*/true);
    submit(queue, "k", log, &gate, &counter, "next");
    gate.open();
    ASSERT_TRUE(waitFor([&] { return log.outcomes.size() == 2; }));
    EXPECT_EQ(log.outcomes["fails"], "error: write refused");
    // The failed task threw before writing, so the next one reads 0 and returns 1.
    EXPECT_EQ(log.outcomes["next"], "1");
    EXPECT_EQ(queue.busyKeys(), 0);
}

TEST(KeyedSerialQueue, AKeyFreedMidwayTakesNewTasksAtOnce)
{
    Log log;
    Gate open;
    open.open();
    int counter = 0;
    KeyedSerialQueue queue;
    submit(queue, "k", log, &open, &counter, "1");
    // No waitFor here: with the gate already open, the whole task and its recording finish inside
    // submit.
    ASSERT_EQ(log.outcomes["1"], "1");
    submit(queue, "k", log, &open, &counter, "2");
    EXPECT_EQ(log.outcomes["2"], "2") << "an idle key starts the task inside run()";
}

TEST(KeyedSerialQueue, TasksOutliveTheQueue)
{
    Log log;
    Gate first, second;
    int counter = 0;
    auto queue = std::make_unique<KeyedSerialQueue>();
    submit(*queue, "k", log, &first, &counter, "a");
    submit(*queue, "k", log, &second, &counter, "b");
    // Destroys the queue while "a" is suspended and "b" has not started. By default the waiting
    // task still gets its turn, so the counter reaches 2.
    queue.reset();
    first.open();
    second.open();
    ASSERT_TRUE(waitFor([&] { return log.outcomes.size() == 2; }));
    EXPECT_EQ(counter, 2);
}

TEST(KeyedSerialQueue, TheNextTaskStartsOnceTheCallerOfTheOneBeforeHasGoneOn)
{
    Log log;
    Gate first, open;
    open.open();
    int counter = 0;
    KeyedSerialQueue queue;
    noteWhenAwaited(queue.run("k", [&log, &first, &counter] { return readWaitWrite(&log, &first, &counter, "a", false); }),
                    &log, "a");
    submit(queue, "k", log, &open, &counter, "b");
    first.open();
    ASSERT_TRUE(waitFor([&] { return log.outcomes.count("b") == 1; }));
    // "after a" has to come before "start b": the caller can act on its result before the next
    // task of that key touches the same data.
    EXPECT_EQ(log.events, (std::vector<QString>{"start a", "end a", "after a", "start b", "end b"}));
}

TEST(KeyedSerialQueue, TasksWaitingWhenTheQueueGoesWithItsOwnerNeverStart)
{
    Log log;
    Gate first, other;
    int counter = 0, otherCounter = 0;
    auto queue = std::make_unique<KeyedSerialQueue>(KeyedSerialQueue::WhenDestroyed::dropWaitingTasks);
    submit(*queue, "k", log, &first, &counter, "a");
    // "b" and "c" wait behind "a", so they are the ones to be dropped; "d" has its own key and is
    // already running when the queue goes.
    submit(*queue, "k", log, &first, &counter, "b");
    submit(*queue, "k", log, &first, &counter, "c");
    submit(*queue, "other", log, &other, &otherCounter, "d");
    queue.reset();
    EXPECT_TRUE(log.outcomes.empty()) << "nothing resumes inside the destructor";
    // The dropped tasks report their error later, once waitFor lets pending work run, so their
    // callers never resume in a half-destroyed owner. Both gates are still closed, so these two
    // outcomes can only be "b" and "c".
    ASSERT_TRUE(waitFor([&] { return log.outcomes.size() == 2; }));
    const QString gone = QStringLiteral("error: ") + kv::core::KeyedQueueOwnerGone().what();
    EXPECT_EQ(log.outcomes["b"], gone);
    EXPECT_EQ(log.outcomes["c"], gone);

    // The tasks already running end as they would.
    first.open();
    other.open();
    ASSERT_TRUE(waitFor([&] { return log.outcomes.size() == 4; }));
    EXPECT_EQ(log.outcomes["a"], "1");
    EXPECT_EQ(log.outcomes["d"], "1");
    EXPECT_FALSE(log.has("start b"));
    EXPECT_FALSE(log.has("start c"));
}
