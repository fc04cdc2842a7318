/*
 * Runs the program's start sequence with recorded steps in place of the real ones, and checks the
 * log lines written for life-cycle states. Tests fill a StartupSteps with lambdas, hand it to
 * runMain and compare the order in which the lambdas ran, what was reported and the returned bool.
 * The coroutines here stand for a cloud start that succeeds or fails, while the held probe keeps
 * the connectivity check unfinished as long as a test wants. The service locator is shared by the
 * whole process and is emptied before and after each test.
 */
#include "main.h"

#include "app_routes/kavisto.h"
#include "core/cloud/cloud_app.h"
#include "core/di/service_locator.h"
#include "core/platform/platform_channels.h"
#include "core/router/router.h"
#include "core/services/active_upload_tasks.h"
#include "core/services/network/network_connectivity_service.h"
#include "core/widgets/toast.h"

#include "test_await.h"
#include "test_engine.h"
#include "test_wait.h"

#include "kavisto/channels/cloud_types.h"
#include "kavisto/channels/standard_codec.h"
#include "kavisto/engine/engine.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kv::core;
using namespace std::chrono_literals;

namespace {

// A probe whose first test waits until released.
class HeldProbe : public ReachabilityProbe {
    Q_OBJECT
public:
    // The start is counted before the wait and the finish after it, so a held test shows up as
    // started 1, finished 0.
    QCoro::Task<bool> test() override
    {
        ++started;
        // Once the flag is set a test no longer waits: the signal is not remembered, and awaiting
        // it after it was sent would not end.
        if (!released)
            co_await qCoro(this, &HeldProbe::release);
        ++finished;
        co_return true;
    }
    int started = 0;
    int finished = 0;
    bool released = false;
Q_SIGNALS:
    void release();
};

// Reports no network changes, so none of the probe runs counted in these tests is set off by the
// watcher.
class IdleWatcher : public ConnectivityWatcher {
public:
    void start() override {}
    QCoro::Task<void> stop() override { co_return; }
};

// Suspends once before throwing, so the error arrives while runMain is already waiting for the
// step.
QCoro::Task<void> failingCloudStart()
{
    co_await QCoro::sleepFor(1ms);
    throw std::runtime_error("[core/unavailable] The data root cannot be opened");
}

// The pointer is copied into the coroutine's frame and stays usable after the calling lambda has
// returned, but the vector must outlive the task.
QCoro::Task<void> cloudStart(std::vector<QString>* steps)
{
    co_await QCoro::sleepFor(1ms);
    steps->push_back("cloud");
}

// Global because a Qt message handler is a plain function without a context argument. Messages are
// dropped while it is null.
std::vector<QString>* capturedLines = nullptr;
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (capturedLines)
        capturedLines->push_back(message);
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { sl.reset(); }
    void TearDown() override
    {
        sl.reset();
        // The pointer refers to a member of the fixture, so it must be cleared before the fixture
        // goes. Installing a null handler then brings back Qt's default one.
        capturedLines = nullptr;
        qInstallMessageHandler(nullptr);
    }

    void captureLog()
    {
        capturedLines = &lines;
        qInstallMessageHandler(captureMessages);
    }

    std::vector<QString> lines;
};

} // namespace

TEST_F(StartupTest, AFailedCloudStartRegistersNothingShowsNoViewAndReportsTheError)
{
    std::vector<QString> steps;
    QString reported;
    kv::app::StartupSteps s;
    s.initializeCloud = [] { return failingCloudStart(); };
    s.registerServices = [&] { steps.push_back("init"); };
    s.showRootView = [&] { steps.push_back("root"); };
    s.reportFatalError = [&](const QString& error) { reported = error; };

    // A failed step comes out as false, not as an exception, and the exception's text goes to
    // reportFatalError unchanged.
    EXPECT_FALSE(kv::test::await(kv::app::runMain(s)));
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(sl.isRegistered<NetworkConnectivityService>());
    EXPECT_EQ(reported, "[core/unavailable] The data root cannot be opened");
}

TEST_F(StartupTest, AProgramClosedDuringTheCloudStartEndsTheStartQuietly)
{
    const KvEngineApi* previous = kv::app::installedEngine();
    // Declared outside the inner scope so that the task outlives the engine it was started on.
    std::optional<QCoro::Task<bool>> start;
    QString reported;
    {
        kv::Engine ending;
        kv::app::installEngine(ending.api());
        // Holding the reply without answering keeps the cloud start waiting until the engine ends.
        kv::BinaryMessenger::Reply held;
        ending.platformMessenger().setMessageHandler(
            QString::fromLatin1(kv::cloud_wire::kCloudCoreChannel),
            [&held](const QByteArray&, kv::BinaryMessenger::Reply reply) { held = std::move(reply); });
        kv::app::StartupSteps s;
        s.initializeCloud = [] {
            return kv::cloud::CloudApp::initializeApp(kv::cloud::CloudOptions::fromDeploymentSettings());
        };
        s.registerServices = [] { ADD_FAILURE() << "registered after a failed start"; };
        s.showRootView = [] { ADD_FAILURE() << "shown after a failed start"; };
        s.reportFatalError = [&reported](const QString& error) { reported = error; };
        start.emplace(kv::app::runMain(s));
        EXPECT_TRUE(QTest::qWaitFor([&held] { return bool(held); }, 10000));
        // The earlier engine is put back before the local one is destroyed at the end of this
        // scope, so the installed pointer does not refer to a dead engine.
        kv::app::installEngine(previous);
    }
    // The end of the engine must itself have finished the task. Without this check the await below
    // could wait for a reply that no longer comes.
    ASSERT_TRUE(start->isReady());
    EXPECT_FALSE(kv::test::await(std::move(*start)));
    // The start still returns false, but unlike a real cloud failure it reports nothing.
    EXPECT_TRUE(reported.isEmpty()) << reported.toStdString();
}

TEST_F(StartupTest, StepsRunInOrderWithoutWaitingForTheConnectivityStart)
{
    kv::test::TestEngine::shared();
    auto probe = std::make_shared<HeldProbe>();
    std::vector<QString> steps;
    kv::app::StartupSteps s;
    s.initializeCloud = [&steps] { return cloudStart(&steps); };
    s.registerServices = [&] {
        steps.push_back("init");
        // Registering only stores the factory. Its own entry in steps therefore shows when runMain
        // first asks for the service, which is after init and before the root view.
        sl.registerLazySingleton<NetworkConnectivityService>([&] {
            steps.push_back("connectivity built");
            return std::make_shared<NetworkConnectivityService>(probe, std::make_unique<IdleWatcher>());
        });
    };
    s.showRootView = [&] { steps.push_back(QStringLiteral("root (probes started %1, finished %2)").arg(probe->started).arg(probe->finished)); };
    s.reportFatalError = [](const QString& error) { FAIL() << error.toStdString(); };

    EXPECT_TRUE(kv::test::await(kv::app::runMain(s)));
    // The root view appears while the first probe test is started but still held, which shows that
    // runMain does not wait for it.
    EXPECT_EQ(steps, (std::vector<QString>{"cloud", "init", "connectivity built", "root (probes started 1, finished 0)"}));

    // The flag is set before the signal, so the second test, which begins after the first resumes,
    // finds it set and does not wait for another signal.
    probe->released = true;
    Q_EMIT probe->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->finished >= 2; }, 10000));
    // Settling after the count reaches two gives a surplus third test the chance to show itself
    // before the exact comparison.
    ASSERT_TRUE(kv::test::settle());
    EXPECT_EQ(probe->finished, 2) << "the first test, then the watching probe's own test";
}

TEST_F(StartupTest, TemporaryFoldersAreSweptOnlyOnceTheCloudStartHoldsTheProfile)
{
    kv::test::TestEngine::shared();
    auto probe = std::make_shared<HeldProbe>();
    probe->released = true;
    // The failing start comes first. It registers nothing, so the succeeding round still finds an
    // empty locator.
    for (const bool cloudStarts : {false, true}) {
        std::vector<QString> steps;
        kv::app::StartupSteps s;
        if (cloudStarts)
            s.initializeCloud = [&steps] { return cloudStart(&steps); };
        else
            s.initializeCloud = [] { return failingCloudStart(); };
        s.sweepTemporaryFolders = [&] { steps.push_back("sweep"); };
        s.registerServices = [&] {
            steps.push_back("init");
            sl.registerLazySingleton<NetworkConnectivityService>(
                [&] { return std::make_shared<NetworkConnectivityService>(probe, std::make_unique<IdleWatcher>()); });
        };
        s.showRootView = [&] { steps.push_back("root"); };
        s.reportFatalError = [](const QString&) {};
        EXPECT_EQ(kv::test::await(kv::app::runMain(s)), cloudStarts);
        if (cloudStarts)
            EXPECT_EQ(steps, (std::vector<QString>{"cloud", "sweep", "init", "root"}));
        else
            EXPECT_TRUE(steps.empty()) << "a second start on a profile in use sweeps nothing";
    }
    // Lets the probe tests begun by the successful round finish before the test ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe->finished >= 2; }, 10000));
    ASSERT_TRUE(kv::test::settle());
}

TEST_F(StartupTest, LifecycleStatesWriteTheirLines)
{
    kv::test::TestEngine::shared();
    kv::app::setupAppDisposal();
    // The paused case expects the line with 0 active uploads, so tasks left by other tests must
    // not be counted.
    ActiveUploadTasks::table().clear();
    sl.registerLazySingleton<NetworkConnectivityService>([] {
        return std::make_shared<NetworkConnectivityService>(std::make_shared<HeldProbe>(),
                                                            std::make_unique<IdleWatcher>());
    });

    struct Case {
        QString state;
        std::vector<QString> lines;
    };
    // The order matters: detached removes the service registrations, so it comes after the states
    // that expect lines.
    const Case cases[] = {
        {"AppLifecycleState.resumed", {"📱 App resumed - resuming operations"}},
        {"AppLifecycleState.inactive", {"📱 App inactive - reducing resource usage"}},
        {"AppLifecycleState.hidden", {"📱 App hidden - keeping uploads active in background"}},
        {"AppLifecycleState.paused",
         {"📱 App paused - allowing uploads to continue in background", "Active upload tasks: 0"}},
        {"AppLifecycleState.detached", {}},
        {"AppLifecycleState.detached", {}}, // a second one finds nothing to dispose and says nothing
    };
    for (const Case& c : cases) {
        captureLog();
        // Through the engine's life-cycle channel, as the host sends them.
        kv::test::TestEngine::shared().platformMessenger().send(
            "kavisto/lifecycle", kv::StandardCodec::instance().encode(kv::Value(c.state)));
        // The message is handled asynchronously, so the lines are complete only after settling.
        // Capturing stops right afterwards to keep later output out of the comparison.
        ASSERT_TRUE(kv::test::settle());
        capturedLines = nullptr;
        EXPECT_EQ(lines, c.lines) << c.state.toStdString();
        lines.clear();
        if (c.state.endsWith("detached"))
            EXPECT_FALSE(sl.isRegistered<NetworkConnectivityService>());
    }
}

#include "startup_test.moc"
