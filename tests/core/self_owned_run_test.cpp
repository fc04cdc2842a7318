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

struct Trace {
    bool entered = false;
    bool ended = false;
    bool sawOwnerGone = false;
};

// Waits for the gate, then returns or throws.
class ProbeRun : public SelfOwnedRun {
public:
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
        co_await m_gate->wait();
        m_trace->ended = true;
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

} // namespace
