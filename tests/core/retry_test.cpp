#include "core/errors/result.h"
#include "core/utils/retry.h"

#include "test_await.h"

#include <QCoroTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv::core;
using namespace std::chrono_literals;

namespace {

const RetryPolicy fast{3, 100ms, 5ms};

struct Counter {
    int calls = 0;
    int finished = 0;
};

// Attempt n throws, answers, or sleeps past the limit, as `plan` says.
QCoro::Task<Result<int>> attempt(std::shared_ptr<Counter> counter, QString plan)
{
    const QChar what = plan.at(counter->calls++);
    if (what == QLatin1Char('t'))
        throw std::runtime_error("socket closed");
    if (what == QLatin1Char('s')) {
        co_await QCoro::sleepFor(300ms);
        ++counter->finished;
        co_return 99;
    }
    if (what == QLatin1Char('f'))
        co_return makeServerFailure("Project not found");
    ++counter->finished;
    co_return counter->calls;
}

} // namespace

TEST(Retry, AnswersAreReturnedAtOnceAndErrorsAreRetried)
{
    struct Case {
        QString plan;
        int calls;
        bool failureValue;
        int value;
    };
    const Case cases[] = {
        {"v", 1, false, 1},   // first answer
        {"f", 1, true, 0},    // a failure value is an answer: no retry
        {"tv", 2, false, 2},  // one error, then an answer
        {"ttv", 3, false, 3}, // the third attempt still counts
        {"sv", 2, false, 2},  // over the time limit, retried
    };
    for (const Case& c : cases) {
        // Shared: an attempt past its limit runs on after the case ends.
        auto counter = std::make_shared<Counter>();
        const auto result = kv::test::await(executeWithTimeoutAndRetry<Result<int>>(
            [counter, plan = c.plan] { return attempt(counter, plan); }, "Load projects", fast));
        EXPECT_EQ(counter->calls, c.calls) << c.plan.toStdString();
        EXPECT_EQ(result.isFailure(), c.failureValue) << c.plan.toStdString();
        if (!c.failureValue)
            EXPECT_EQ(result.value(), c.value) << c.plan.toStdString();
    }
}

TEST(Retry, TheThirdErrorPassesOnAndALateAttemptMayStillFinish)
{
    auto counter = std::make_shared<Counter>();
    EXPECT_THROW(kv::test::await(executeWithTimeoutAndRetry<Result<int>>(
                     [counter] { return attempt(counter, "ttt"); }, "Create project", fast)),
                 std::runtime_error);
    EXPECT_EQ(counter->calls, 3);

    auto slow = std::make_shared<Counter>();
    EXPECT_THROW(kv::test::await(executeWithTimeoutAndRetry<Result<int>>(
                     [slow] { return attempt(slow, "sss"); }, "Update project", fast)),
                 TimeoutError);
    // The timed-out attempts were not cancelled.
    (void)QTest::qWaitFor([&] { return slow->finished == 3; }, 2000);
    EXPECT_EQ(slow->finished, 3);
}
