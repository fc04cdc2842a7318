/*
 * Drives the connectivity service with scripted reachability answers and hand-fired change
 * reports, then reads the outcome from the service's status and from the toasts on the overlay. A
 * report leads the service to test again, a changed status reaches the listener, and the listener
 * shows its message. This passes through the event loop, so the tests settle or poll before they
 * look. Other cases run the TCP probe against loopback ports and check how probe targets are
 * parsed.
 */
#include "core/services/network/network_connectivity_service.h"
#include "core/services/network/network_status_listener.h"
#include "core/widgets/toast.h"

#include "kavisto/plugins/file_storage.h"
#include "test_await.h"
#include "test_engine.h"
#include "test_wait.h"

#include <kavisto/deployment_settings.h>

#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

using namespace kv::core;
using kv::test::settle;
using namespace std::chrono_literals;

namespace {

// Answers the queued results in order, then repeats the last one.
class ScriptedProbe : public ReachabilityProbe {
public:
    explicit ScriptedProbe(std::deque<bool> answers) : m_answers(std::move(answers)) {}
    QCoro::Task<bool> test() override
    {
        ++tests;
        // front() needs at least one element, so a script must never be empty. The last answer is
        // kept rather than popped: {false, true} gives false, true, true and so on.
        const bool answer = m_answers.front();
        if (m_answers.size() > 1)
            m_answers.pop_front();
        co_return answer;
    }
    // Drops what is left of the script, so later tests repeat this one answer.
    void setAnswer(bool reachable) { m_answers = {reachable}; }
    int tests = 0;

private:
    std::deque<bool> m_answers;
};

class ManualWatcher : public ConnectivityWatcher {
public:
    void start() override {}
    QCoro::Task<void> stop() override { co_return; }
    // Raises the base class's signal by hand; start() does nothing, so this watcher is silent
    // until a test calls this.
    void report() { Q_EMIT changed(); }
};

class ConnectivityTest : public ::testing::Test {
protected:
    // Has to run before a test uses probe, watcher, service or listener, which are null until
    // then. The overlay already exists, as its member initialiser runs with the fixture.
    void make(std::deque<bool> answers)
    {
        probe = std::make_shared<ScriptedProbe>(std::move(answers));
        probe->setInterval(1h); // the periodic test is driven by hand here
        auto w = std::make_unique<ManualWatcher>();
        // Taken before the move below empties w. Ownership goes to the service, so this pointer
        // must not be used once the service is gone.
        watcher = w.get();
        service = std::make_unique<NetworkConnectivityService>(probe, std::move(w));
        listener = new NetworkStatusListener(*service, nullptr, &host);
        host.resize(800, 600);
    }

    QWidget host;
    // Members are initialised in declaration order, so this has to stay below host, which the
    // overlay is built on.
    ToastOverlay* overlay = [this] {
        auto* o = new ToastOverlay(&host);
        ToastOverlay::setCurrent(o);
        return o;
    }();
    std::shared_ptr<ScriptedProbe> probe;
    ManualWatcher* watcher = nullptr;
    std::unique_ptr<NetworkConnectivityService> service;
    NetworkStatusListener* listener = nullptr;
};

} // namespace

TEST_F(ConnectivityTest, ReachableAtStartShowsNothing)
{
    make({true});
    kv::test::await(service->start());
    ASSERT_TRUE(settle());
    EXPECT_EQ(service->currentStatus(), NetworkStatus::online);
    EXPECT_TRUE(overlay->messages().isEmpty());
}

TEST_F(ConnectivityTest, OfflineThenBackOnline)
{
    make({false});
    kv::test::await(service->start());
    ASSERT_TRUE(settle());
    EXPECT_EQ(overlay->messages(), QStringList{NetworkStatusListener::kOfflineMessage});

    // Repeated equal answers, from connectivity reports, change nothing.
    watcher->report();
    watcher->report();
    ASSERT_TRUE(settle());
    EXPECT_EQ(overlay->messages().size(), 1);

    probe->setAnswer(true);
    watcher->report();
    ASSERT_TRUE(settle());
    EXPECT_EQ(overlay->messages(),
              (QStringList{NetworkStatusListener::kOfflineMessage, NetworkStatusListener::kOnlineMessage}));
}

TEST_F(ConnectivityTest, NothingIsPublishedAfterDispose)
{
    make({true});
    kv::test::await(service->start());
    int published = 0;
    // Connected after start() has finished, so what the start itself published is not counted.
    QObject::connect(service.get(), &NetworkConnectivityService::statusChanged, [&] { ++published; });
    kv::test::await(service->dispose());
    // The answer has to differ from the current status: a repeated one would publish nothing even
    // from a running service.
    probe->setAnswer(false);
    watcher->report();
    ASSERT_TRUE(settle());
    EXPECT_EQ(published, 0);
    EXPECT_TRUE(overlay->messages().isEmpty());
}

TEST_F(ConnectivityTest, TheProbeIsWatchedWhileTheServiceRuns)
{
    make({true});
    kv::test::await(service->start());
    ASSERT_TRUE(settle());
    // The first test, then the probe's own first test once the service listens to it.
    EXPECT_EQ(probe->tests, 2);
}

TEST(TcpReachabilityProbe, ReachableWhenOneLoopbackAddressAccepts)
{
    QTcpServer open;
    ASSERT_TRUE(open.listen(QHostAddress::LocalHost));
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // serverPort() gives 0 once the server is closed, so the number is read first. Closing then
    // leaves a port that refuses connections.
    const quint16 closedPort = closed.serverPort();
    closed.close();

    struct Case {
        QList<ProbeTarget> targets;
        bool reachable;
    };
    // One accepting address is enough, even behind a refused one. An empty list counts as
    // unreachable.
    const Case cases[] = {
        {{{"127.0.0.1", open.serverPort()}}, true},
        {{{"127.0.0.1", closedPort}}, false},
        {{{"127.0.0.1", closedPort}, {"127.0.0.1", open.serverPort()}}, true},
        {{}, false},
    };
    for (const Case& c : cases) {
        TcpReachabilityProbe probe(c.targets, 2s);
        EXPECT_EQ(kv::test::await(probe.test()), c.reachable) << c.targets.size();
    }
}

TEST(ProbeTargets, TheDefaultIsTheEmbeddedStorageServer)
{
    EXPECT_EQ(deploymentProbeTargets(),
              (QList<ProbeTarget>{{"127.0.0.1", quint16(kv::deployment::storagePort)}}));

    // A host that itself has colons needs brackets, which are stripped: [::1]:53 gives ::1 and 53,
    // while ::1:53 is turned down. So are an empty host, a missing or non-numeric port, port 0,
    // and 70000, which is above the 16-bit limit of 65535.
    const std::pair<QString, std::optional<ProbeTarget>> cases[] = {
        {"127.0.0.1:47615", ProbeTarget{"127.0.0.1", 47615}},
        {"localhost:8080", ProbeTarget{"localhost", 8080}},
        {"[::1]:53", ProbeTarget{"::1", 53}},
        {"::1:53", std::nullopt},
        {"127.0.0.1", std::nullopt},
        {"127.0.0.1:", std::nullopt},
        {":53", std::nullopt},
        {"127.0.0.1:0", std::nullopt},
        {"127.0.0.1:70000", std::nullopt},
        {"127.0.0.1:port", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseProbeTarget(text), expected) << text.toStdString();
}

// The real probe against the real download server of the file store.
TEST_F(ConnectivityTest, TheStorageServerRunningShowsNothingAndItsStopOneToast)
{
    kv::plugins::setFileStorageServerPortForTesting(0); // a free port; other test programs run beside this one
    auto engine = std::make_unique<kv::test::TestEngine>();
    // Read after the engine is built, since with port 0 the system picks the number when the
    // server starts to listen.
    const quint16 port = kv::plugins::fileStorageDownloadPort();
    auto realProbe = std::make_shared<TcpReachabilityProbe>(QList<ProbeTarget>{{"127.0.0.1", port}}, 2s);
    realProbe->setInterval(1h);
    auto w = std::make_unique<ManualWatcher>();
    watcher = w.get();
    service = std::make_unique<NetworkConnectivityService>(realProbe, std::move(w));
    listener = new NetworkStatusListener(*service, nullptr, &host);

    kv::test::await(service->start());
    EXPECT_EQ(service->currentStatus(), NetworkStatus::online);
    EXPECT_TRUE(overlay->messages().isEmpty());

    engine.reset(); // the download server stops with its engine
    watcher->report();
    // The status changes only after a real connection attempt has failed, so it is polled for up
    // to 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->currentStatus() == NetworkStatus::offline; }, 5000));
    // A further report finds it stopped again and shows nothing new.
    watcher->report();
    EXPECT_FALSE(kv::test::await(realProbe->test()));
    EXPECT_EQ(overlay->messages(), QStringList{NetworkStatusListener::kOfflineMessage});
}

TEST(TcpReachabilityProbe, DisposingTheServiceEndsATestUnderWayAtOnce)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    // A refused connection is reported by the event loop; disposing must not wait for it.
    NetworkConnectivityService service(std::make_shared<TcpReachabilityProbe>(QList<ProbeTarget>{{"127.0.0.1", closedPort}}, 10s),
                                       std::make_unique<ManualWatcher>());
    auto starting = service.start();
    // Had start() finished already, no test would be under way and the check after dispose() would
    // pass for nothing.
    ASSERT_FALSE(starting.isReady());
    auto disposing = service.dispose();
    // The test runs no event loop between dispose() and this line, so start() has to be completed
    // within the dispose() call.
    EXPECT_TRUE(starting.isReady());
    kv::test::await(std::move(disposing));
    kv::test::await(std::move(starting));
}
