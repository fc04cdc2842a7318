// Jobs whose heavy part runs on a worker thread still finish on the UI thread, in order.
#include "kavisto/channels/ordered_offload.h"
#include "test_wait.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace kv::test {
namespace {

struct Trace {
    std::vector<int> finished;
    std::vector<QThread*> workedOn;
    std::vector<QThread*> finishedOn;
};

// A job that notes where its work ran and, when it finishes, its number and thread.
OrderedOffload::Work job(Trace& trace, int number, std::atomic<QThread*>* workedOn)
{
    return [&trace, number, workedOn]() -> OrderedOffload::Finish {
        workedOn->store(QThread::currentThread());
        return [&trace, number] {
            trace.finished.push_back(number);
            trace.finishedOn.push_back(QThread::currentThread());
        };
    };
}

TEST(OrderedOffload, HeavyWorkRunsOffTheUiThreadAndJobsFinishInOrder)
{
    OrderedOffload offload;
    Trace trace;
    // Job 1's work waits until job 2 (light) and job 3 (heavy) are queued behind it and job 3 is done.
    std::atomic<QThread*> threads[5]{};
    QSemaphore release;
    offload.add("a", true, [&]() -> OrderedOffload::Finish {
        threads[1].store(QThread::currentThread());
        release.acquire();
        return [&trace] {
            trace.finished.push_back(1);
            trace.finishedOn.push_back(QThread::currentThread());
        };
    });
    offload.add("a", false, job(trace, 2, &threads[2]));
    offload.add("a", true, job(trace, 3, &threads[3]));
    // Another channel is not held up by the first.
    offload.add("b", false, job(trace, 4, &threads[4]));
    EXPECT_EQ(trace.finished, std::vector<int>{4});
    EXPECT_TRUE(QTest::qWaitFor([&] { return threads[3].load() != nullptr; }, 10000));
    EXPECT_TRUE(settle());
    EXPECT_EQ(trace.finished, std::vector<int>{4}) << "a job finished before the one ahead of it";
    EXPECT_EQ(offload.pending("a"), 3);

    release.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return offload.pending("a") == 0; }, 10000));
    EXPECT_EQ(trace.finished, (std::vector<int>{4, 1, 2, 3}));
    QThread* ui = QCoreApplication::instance()->thread();
    EXPECT_NE(threads[1].load(), ui);
    EXPECT_EQ(threads[2].load(), ui);
    EXPECT_NE(threads[3].load(), ui);
    for (QThread* thread : trace.finishedOn)
        EXPECT_EQ(thread, ui);
}

TEST(OrderedOffload, AFailingJobDoesNotHoldUpTheOnesBehindIt)
{
    OrderedOffload offload;
    Trace trace;
    std::atomic<QThread*> thread{};
    offload.add("a", true, []() -> OrderedOffload::Finish { throw std::runtime_error("broken"); });
    offload.add("a", true, [&trace]() -> OrderedOffload::Finish {
        return [&trace] {
            trace.finished.push_back(2);
            throw std::runtime_error("broken too");
        };
    });
    offload.add("a", false, job(trace, 3, &thread));
    EXPECT_TRUE(QTest::qWaitFor([&] { return offload.pending("a") == 0; }, 10000));
    EXPECT_EQ(trace.finished, (std::vector<int>{2, 3}));
    // With nothing queued, a light job finishes at once again.
    offload.add("a", false, job(trace, 4, &thread));
    EXPECT_EQ(trace.finished, (std::vector<int>{2, 3, 4}));
}

} // namespace
} // namespace kv::test
