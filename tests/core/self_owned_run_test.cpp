/*
 * Runs coroutines in objects that delete themselves, and checks when each is deleted and what its
 * owner hears. A gate holds the work suspended, so a test can destroy the owner or keep it, then
 * open the gate and wait for the end. Results are written outside the run, because the run no
 * longer exists when they are read.
 */
#include "core/utils/self_owned_run.h"

#include "test_gate.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>

using namespace kv::core;
using namespace std::chrono_literals;

namespace {

// Shared by the test and the run, so it can still be read after the run has deleted itself.
struct Trace {
    bool entered = false;
    bool ended = false;
    bool sawOwnerGone = false;
};

// Waits for the gate, then returns or throws.
class ProbeRun : public SelfOwnedRun {
public:
    // The only way to make a run, always on the heap, as an object that deletes itself must be.
    // The QPointer turns null when that happens.
    static QPointer<ProbeRun> begin(QObject* owner, kv::test::Gate* gate, bool throws, std::shared_ptr<Trace> trace)
    {
        auto* run = new ProbeRun(owner, gate, throws, std::move(trace));
        run->startLater();
        return run;
    }

private:
    ProbeRun(QObject* owner, kv::test::Gate* gate, bool throws, std::shared_ptr<Trace> trace)
        : SelfOwnedRun(owner), m_gate(gate), m_throws(throws), m_trace(std::move(trace))
    {}

    QCoro::Task<void> run() override
    {
        m_trace->entered = true;
        // The gate is not owned and must outlive the wait; the test keeps it on its stack until
        // the run has gone.
        co_await m_gate->wait();
        m_trace->ended = true;
        // Asked after the wait, because the owner may go while the run is suspended. It comes
        // before the throw, so the trace is complete for both endings.
        m_trace->sawOwnerGone = ownerGone();
        if (m_throws)
            throw std::runtime_error("the work broke");
    }

    kv::test::Gate* m_gate;
    bool m_throws;
    std::shared_ptr<Trace> m_trace;
};

struct Ending {
    const char* name;
    bool ownerGoneFirst;
    bool throws;
};

// Found by GoogleTest through the argument's type, so a failure names the case instead of printing
// its bytes.
void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << ending.name;
}

const Ending kEndings[] = {
    {"Returns", false, false},
    {"Throws", false, true},
    {"ReturnsWithItsOwnerGone", true, false},
    {"ThrowsWithItsOwnerGone", true, true},
};

class SelfOwnedRunEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(SelfOwnedRunEnding, TheRunIsDeletedOnceItsWorkHasEndedAndNotBefore)
{
    const Ending ending = GetParam();
    auto owner = std::make_unique<QObject>();
    kv::test::Gate gate;
    auto trace = std::make_shared<Trace>();
    const QPointer<ProbeRun> run = ProbeRun::begin(owner.get(), &gate, ending.throws, trace);
    EXPECT_FALSE(trace->entered) << "the run starts on the next turn";

    ASSERT_TRUE(kv::test::waitFor([&] { return trace->entered; }));
    // Lets pending events run, so that a run deleted too early would be caught by the next check.
    ASSERT_TRUE(kv::test::settle());
    EXPECT_TRUE(run) << "a run still under way is not deleted";
    if (ending.ownerGoneFirst)
        owner.reset();

    gate.open();
    EXPECT_TRUE(kv::test::waitFor([&] { return !run; }, 10s));
    EXPECT_TRUE(trace->ended);
    EXPECT_EQ(trace->sawOwnerGone, ending.ownerGoneFirst);
}

INSTANTIATE_TEST_SUITE_P(Endings, SelfOwnedRunEnding, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

// Waits for the gate, then answers its number, or none as a run does once it stops early.
class CountingRun : public ReportingRun<CountingRun> {
    Q_OBJECT
public:
    struct Request {
        kv::test::Gate* gate = nullptr;
        std::optional<int> answer;
    };
    using Outcome = RunOutcome<int>;

Q_SIGNALS:
    void finished(const kv::core::RunOutcome<int>& outcome);

private:
    // The base template makes the run and calls handOver, both private here.
    friend class ReportingRun<CountingRun>;
    CountingRun(Request request, QObject* owner) : ReportingRun(owner), m_request(request) {}

    QCoro::Task<std::optional<Outcome>> handOver()
    {
        co_await m_request.gate->wait();
        if (!m_request.answer)
            co_return std::nullopt;
        co_return Outcome{.value = *m_request.answer};
    }

    Request m_request;
};

// The outer optional says whether the end was heard, the inner one whether it brought an outcome.
// An answer of 7 gives an outer value holding 7, an early stop an outer value holding nothing.
QCoro::Task<void> awaitEnd(CountingRun* run, std::optional<std::optional<int>>* heard)
{
    const std::optional<CountingRun::Outcome> outcome = co_await run->ended();
    // Assigning nullopt would empty the outer optional and look like an end not yet heard; emplace
    // fills it even when the inner one is empty.
    heard->emplace(outcome ? std::optional(outcome->value) : std::nullopt);
}

TEST(ReportingRunTest, TheOwnerAwaitingTheEndHearsTheOutcomeOrNoneAndIsNeverLeftWaiting)
{
    struct Case {
        const char* name;
        std::optional<int> answer;
        bool ownerGoneFirst;
        std::optional<int> heard;
    };
    const Case cases[] = {
        {"an outcome", 7, false, 7},
        {"no outcome", std::nullopt, false, std::nullopt},
        {"an outcome after the owner has gone", 7, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = std::make_unique<QObject>();
        kv::test::Gate gate;
        CountingRun* run = CountingRun::start({&gate, c.answer}, owner.get());
        // The raw pointer dangles once the run deletes itself, so only this one is asked later.
        const QPointer<CountingRun> alive(run);
        std::optional<std::optional<int>> heard;
        awaitEnd(run, &heard);
        ASSERT_TRUE(kv::test::settle());
        EXPECT_FALSE(heard.has_value());
        if (c.ownerGoneFirst)
            owner.reset();
        gate.open();
        // Waits for both, so neither the order of the two nor a run left behind goes unnoticed.
        ASSERT_TRUE(kv::test::waitFor([&] { return heard.has_value() && !alive; }));
        EXPECT_EQ(*heard, c.heard);
    }
}

} // namespace

#include "self_owned_run_test.moc"
