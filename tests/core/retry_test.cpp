#include "core/errors/result.h"
#include "core/utils/retry.h"

#include "test_await.h"
#include "test_gate.h"
#include "virtual_clock.h"

#include <QCoroTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv::core;
using namespace std::chrono_literals;

namespace {

const RetryPolicy fast{.attempts = 3, .attemptLimit = 100ms, .backoffStep = 5ms};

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
        int finished; // attempts that ran to their end, the one past its limit included
    };
    const Case cases[] = {
        {"v", 1, false, 1, 1},   // first answer
        {"f", 1, true, 0, 0},    // a failure value is an answer: no retry
        {"tv", 2, false, 2, 1},  // one error, then an answer
        {"ttv", 3, false, 3, 1}, // the third attempt still counts
        {"sv", 2, false, 2, 2},  // over the time limit, retried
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
        // The attempt past its limit runs on; the case ends with it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return counter->finished == c.finished; }, 2000)) << c.plan.toStdString();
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

TEST(Retry, WaitsGrowByTheirShapeWithinTheirRandomShare)
{
    using G = BackoffGrowth;
    struct Case {
        G growth;
        double jitter;
        int attempt;
        double draw;
        std::chrono::milliseconds wait;
    };
    const Case cases[] = {
        {G::linear, 0, 1, 0.7, 100ms}, // no random share: the draw does not matter
        {G::linear, 0, 3, 0.2, 300ms},
        {G::doubling, 0, 1, 0.5, 100ms},
        {G::doubling, 0, 4, 0.5, 800ms},
        {G::doubling, 0.5, 1, 0.0, 100ms}, // the top of the share
        {G::doubling, 0.5, 1, 0.999, 50ms}, // its bottom
        {G::doubling, 0.5, 3, 0.5, 300ms},
        {G::doubling, 1, 2, 0.25, 150ms},
    };
    for (const Case& c : cases) {
        RetryPolicy policy;
        policy.backoffStep = 100ms;
        policy.growth = c.growth;
        policy.jitter = c.jitter;
        EXPECT_EQ(policy.waitAfter(c.attempt, c.draw), c.wait) << c.attempt << " " << c.draw;
    }
}

namespace {

struct Conflict : std::runtime_error {
    Conflict()
        : std::runtime_error("conflict")
    {
    }
};

// Attempt n throws a conflict ('c') or another error ('x'), or answers its number, as `plan` says.
QCoro::Task<int> planned(std::shared_ptr<Counter> counter, QString plan)
{
    const QChar what = plan.at(counter->calls++);
    if (what == QLatin1Char('c'))
        throw Conflict();
    if (what == QLatin1Char('x'))
        throw std::logic_error("broken");
    co_return counter->calls;
}

QCoro::Task<void> noWait() { co_return; }

} // namespace

TEST(Retry, OnlyRetryableErrorsAreRetriedEachAfterItsWait)
{
    struct Case {
        QString plan;
        int calls;
        int waits;
        bool answers;
    };
    const Case cases[] = {
        {"v", 1, 0, true},
        {"ccv", 3, 2, true},
        {"cx", 2, 1, false},    // another error passes on at once
        {"ccccc", 5, 4, false}, // the attempts run out
    };
    for (const Case& c : cases) {
        auto counter = std::make_shared<Counter>();
        std::vector<std::chrono::milliseconds> waits;
        int errorsSeen = 0;
        RetryPolicy policy{.attempts = 5, .backoffStep = 10ms, .growth = BackoffGrowth::doubling, .jitter = 0.5};
        policy.sleep = [&waits](std::chrono::milliseconds wait) {
            waits.push_back(wait);
            return noWait();
        };
        auto run = retrying<int>([counter, plan = c.plan] { return planned(counter, plan); }, policy,
                                 [&errorsSeen](const std::exception_ptr& error, int) {
                                     ++errorsSeen;
                                     try {
                                         std::rethrow_exception(error);
                                     } catch (const Conflict&) {
                                         return true;
                                     } catch (...) {
                                         return false;
                                     }
                                 });
        if (c.answers)
            EXPECT_EQ(kv::test::await(std::move(run)), c.calls) << c.plan.toStdString();
        else
            EXPECT_ANY_THROW(kv::test::await(std::move(run))) << c.plan.toStdString();
        EXPECT_EQ(counter->calls, c.calls) << c.plan.toStdString();
        EXPECT_EQ(errorsSeen, c.plan.count(QLatin1Char('c')) + c.plan.count(QLatin1Char('x'))) << c.plan.toStdString();
        ASSERT_EQ(int(waits.size()), c.waits) << c.plan.toStdString();
        for (int i = 0; i < c.waits; ++i) {
            EXPECT_GE(waits[size_t(i)], 5ms * (1 << i)) << c.plan.toStdString();
            EXPECT_LE(waits[size_t(i)], 10ms * (1 << i)) << c.plan.toStdString();
        }
    }
}

namespace {

QCoro::Task<Result<int>> neverAnswers(std::shared_ptr<kv::test::Gate> gate)
{
    co_await gate->wait();
    co_return 1;
}

} // namespace

TEST(Retry, TimeLimitsAndWaitsPassOnTheGivenSleep)
{
    kv::test::VirtualClock clock;
    RetryPolicy policy;
    policy.sleep = clock.sleep();
    auto gate = std::make_shared<kv::test::Gate>();
    bool timedOut = false;
    auto run = [](RetryPolicy p, std::shared_ptr<kv::test::Gate> g, bool* out) -> QCoro::Task<void> {
        try {
            co_await executeWithTimeoutAndRetry<Result<int>>([g] { return neverAnswers(g); }, "Load projects", p);
        } catch (const TimeoutError&) {
            *out = true;
        }
    }(policy, gate, &timedOut);
    // Nothing passes until the clock moves: three limits of 30 s with waits of 2 s and 4 s between.
    // The waiter hears of an expired limit on a later pass of the event loop.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            clock.advance();
            return timedOut;
        },
        5000));
    using namespace std::chrono_literals;
    EXPECT_EQ(clock.waits(), (std::vector<std::chrono::milliseconds>{30s, 2s, 30s, 4s, 30s}));
    EXPECT_EQ(clock.now(), 96s);
    gate->open(); // the abandoned attempts end
}
