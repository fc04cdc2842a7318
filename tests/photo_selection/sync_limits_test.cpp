/*
 * Checks the retry, back-off, timeout and time-remaining helpers of a sync against tables of
 * cases. The retry cases go through runRetried, which plays a scripted plan of attempts on a
 * virtual clock, so limits of 10 s pass without really waiting, and returns what it saw as an
 * Outcome. The timeout cases swap the process-wide core count query for one that reads a variable
 * and take it out again at the end.
 */
#include "core/errors/result.h"
#include "core/services/device_info.h"
#include "features/photo_selection/presentation/bloc/sync/sync_limits.h"

#include "test_await.h"
#include "test_gate.h"
#include "virtual_clock.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::photo_selection;
using namespace std::chrono_literals;

namespace {

struct Calls {
    int started = 0;
};

// Attempt n follows plan[n]: 'v' answers its number, 'f' answers a failure value, 'h' hangs
// on `gate`, and any other letter throws the text in `error`.
QCoro::Task<core::Result<int>> planned(std::shared_ptr<Calls> calls, QString plan, std::string error,
                                       std::shared_ptr<test::Gate> gate)
{
    // The post-increment picks plan[0] for the first attempt and leaves `started` at 1, so "xv"
    // answers 2. A plan needs a letter for each attempt that is made, since at() requires an index
    // in range.
    const QChar what = plan.at(calls->started++);
    if (what == QLatin1Char('v'))
        co_return calls->started;
    if (what == QLatin1Char('f'))
        co_return core::makeServerFailure("Object missing");
    if (what == QLatin1Char('h')) {
        co_await gate->wait();
        co_return 99;
    }
    throw std::runtime_error(error);
}

// A returned failure and a thrown error are kept apart: the first sets `failureValue`, the second
// fills `error`. In both cases `value` stays 0.
struct Outcome {
    int started = 0;
    std::vector<std::chrono::milliseconds> waits;
    bool failureValue = false;
    int value = 0;
    QString error;
};

Outcome runRetried(const QString& plan, const std::string& error)
{
    test::VirtualClock clock;
    auto calls = std::make_shared<Calls>();
    auto gate = std::make_shared<test::Gate>();
    Outcome outcome;
    bool done = false;
    // The coroutine lambda captures nothing and takes its state as parameters. Its closure is a
    // temporary that is gone after this statement, while parameters are copied into the
    // coroutine's frame and survive its suspensions.
    auto run = [](std::shared_ptr<Calls> c, QString p, std::string e, std::shared_ptr<test::Gate> g, core::Sleep sleep,
                  Outcome* out, bool* finished) -> QCoro::Task<void> {
        try {
            const core::Result<int> result = co_await retryOperation<core::Result<int>>(
                [c, p, e, g] { return planned(c, p, e, g); }, QStringLiteral("Upload a.jpg"), 10s, sleep);
            out->failureValue = result.isFailure();
            if (!out->failureValue)
                out->value = result.value();
        } catch (const std::exception& thrown) {
            out->error = QString::fromStdString(thrown.what());
        }
        *finished = true;
    }(calls, plan, error, gate, clock.sleep(), &outcome, &done);
    // Each poll moves the virtual clock on, which ends the waits the retry is suspended in. The
    // 5000 ms are real time and only bound a run that never finishes.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            clock.advance();
            return done;
        },
        5000));
    gate->open(); // the abandoned attempts end
    outcome.started = calls->started;
    outcome.waits = clock.waits();
    return outcome;
}

} // namespace

TEST(SyncRetry, ErrorsAreRetriedUnlessTheyNameAMissingOrUnreadableFile)
{
    struct Case {
        QString plan;
        std::string error;
        int started;
        int backoffs; // waits between attempts
        QString passedOn;
    };
    // An empty `passedOn` means that nothing is thrown. In the "xv" rows with one start the text
    // of the error stops the retry, so the 'v' is never reached.
    const Case cases[] = {
        {"v", "", 1, 0, {}},
        {"f", "", 1, 0, {}},                                // a failure value is an answer
        {"xv", "socket closed", 2, 1, {}},                  // one error, then an answer
        {"xxx", "socket closed", 3, 2, "socket closed"},    // the last error passes on
        {"xv", "file not found: /p/a.jpg", 1, 0, "file not found: /p/a.jpg"},
        {"xv", "open: permission denied", 1, 0, "open: permission denied"},
        {"xv", "File not found", 2, 1, {}},                 // the test is case-sensitive
        {"xv", "Permission denied", 2, 1, {}},
        {"xxv", "[file_storage/object-not-found] a.jpg", 3, 2, {}}, // the store's own texts are retried
        {"hhh", "", 3, 2, "Upload a.jpg timed out"},
    };
    for (const Case& c : cases) {
        const std::string name = c.plan.toStdString() + " " + c.error;
        const Outcome outcome = runRetried(c.plan, c.error);
        EXPECT_EQ(outcome.started, c.started) << name;
        EXPECT_EQ(outcome.error, c.passedOn) << name;
        if (c.passedOn.isEmpty() && c.plan.back() == QLatin1Char('v'))
            EXPECT_EQ(outcome.value, c.started) << name;
        EXPECT_EQ(outcome.failureValue, c.plan == QLatin1String("f")) << name;
        // Each attempt is bounded by the limit; the back-offs lie in between.
        std::vector<std::chrono::milliseconds> backoffs;
        // The clock records the attempts' limits along with the back-offs. They can be told apart
        // because a limit is exactly the 10 s given in runRetried and the back-offs lie near 2 s
        // and 3 s.
        for (std::chrono::milliseconds wait : outcome.waits)
            if (wait != 10s)
                backoffs.push_back(wait);
        // Has to stop the test on a mismatch, as the checks below index into `backoffs`.
        ASSERT_EQ(int(backoffs.size()), c.backoffs) << name;
        if (c.backoffs >= 1) {
            EXPECT_GE(backoffs[0], 1900ms) << name;
            EXPECT_LE(backoffs[0], 2100ms) << name;
        }
        if (c.backoffs == 2) {
            EXPECT_GE(backoffs[1], 2850ms) << name;
            EXPECT_LE(backoffs[1], 3150ms) << name;
        }
    }
}

// The table fits 2000 ms * 1.5^(attempt - 1) * (1.05 - 0.1 * draw). Attempt 1 with draw 0.25 gives
// 2000 * 1.025 = 2050 ms; a higher draw shortens the wait.
TEST(SyncRetry, BackoffGrowsByHalfWithinFivePercent)
{
    struct Case {
        int attempt;
        double draw;
        std::chrono::milliseconds wait;
    };
    const Case cases[] = {
        {1, 0.5, 2000ms}, {1, 0.0, 2100ms}, {1, 0.999999, 1900ms}, {2, 0.5, 3000ms},
        {2, 0.0, 3150ms}, {2, 0.999999, 2850ms}, {3, 0.5, 4500ms}, {1, 0.25, 2050ms},
    };
    for (const Case& c : cases)
        EXPECT_EQ(syncBackoff(c.attempt, c.draw), c.wait) << c.attempt << " " << c.draw;
}

namespace {

int cores = 8;
QCoro::Task<int> fixedCores() { co_return cores; }

} // namespace

TEST(SyncTimeouts, GrowWithTheFileSizeAndShrinkWithMoreCores)
{
    constexpr qint64 MiB = 1048576;
    struct Case {
        qint64 bytes;
        int cores;
        qint64 compressMs;
        qint64 uploadMs;
    };
    // With 4 cores the rows fit 240 s plus 60 s per MiB to compress and 600 s plus 120 s per MiB
    // to upload; 8 cores take 0.75 of that, 2 cores 1.5 times. So 10 MiB on 4 cores gives 240 +
    // 600 = 840 s. Results are capped at 2700 s and 5400 s, and a size of -1 counts as 0.
    const Case cases[] = {
        {0, 8, 180000, 450000},        {0, 4, 240000, 600000},         {0, 2, 360000, 900000},
        {MiB, 8, 225000, 540000},      {10 * MiB, 4, 840000, 1800000}, {25 * MiB, 2, 2610000, 5400000},
        {50 * MiB, 8, 2430000, 4950000}, {50 * MiB, 4, 2700000, 5400000}, {100 * MiB, 2, 2700000, 5400000},
        {-1, 8, 180000, 450000}, // size not readable
    };
    core::DeviceInfo::setCpuCoreQuery(fixedCores);
    for (const Case& c : cases) {
        cores = c.cores;
        EXPECT_EQ(test::await(calculateCompressTimeout(c.bytes)).count(), c.compressMs) << c.bytes << " " << c.cores;
        EXPECT_EQ(test::await(calculateUploadTimeout(c.bytes)).count(), c.uploadMs) << c.bytes << " " << c.cores;
    }
    core::DeviceInfo::setCpuCoreQuery(nullptr);
}

TEST(SyncTimeRemaining, ReadsInTheLargestUnitThatIsNotZero)
{
    struct Case {
        qint64 elapsedMs;
        int processed;
        int total;
        std::optional<QString> text;
    };
    // The estimate is the mean time per processed file times the files left: 10 s for 1 of 5
    // leaves 4 * 10 = 40 s. Units below the two shown are cut off, not rounded, so 3725 s reads 1h
    // 2m.
    const Case cases[] = {
        {10000, 1, 5, "40s remaining"},
        {5400000, 1, 2, "1h 30m remaining"},
        {3725000, 1, 2, "1h 2m remaining"},
        {59000, 1, 2, "59s remaining"},
        {59999, 1, 2, "59s remaining"},
        {60000, 1, 2, "1m 0s remaining"},
        {125000, 1, 2, "2m 5s remaining"},
        {3599999, 1, 2, "59m 59s remaining"},
        {3600000, 1, 2, "1h 0m remaining"},
        {30000, 4, 4, std::nullopt}, // the last file done
        {30000, 0, 4, std::nullopt}, // before the first file
        {30000, 1, 0, std::nullopt},
        {0, 1, 4, std::nullopt},     // nothing measured yet
        {400, 1, 2, "0s remaining"}, // under a second but not nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeRemainingText(c.elapsedMs, c.processed, c.total), c.text)
            << c.elapsedMs << " " << c.processed << "/" << c.total;
}
