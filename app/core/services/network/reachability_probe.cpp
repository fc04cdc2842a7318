/*
 * Answers whether at least one of several TCP targets accepts a connection. The base class counts
 * watchers, repeats the test on a timer and emits only changed answers. Each TCP test makes a
 * ConnectRace with one socket per target. The test's coroutine owns its race and the probe holds
 * only a weak reference, so a test can outlive the probe, while stopTests() can still reach those
 * under way.
 */
#include "core/services/network/reachability_probe.h"

#include "core/logging/log_categories.h"

#include <kavisto/deployment_settings.h>

#include <QTcpSocket>

#include <coroutine>
#include <memory>

namespace kv::core {

ReachabilityProbe::ReachabilityProbe(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(std::chrono::seconds(10));
    connect(&m_timer, &QTimer::timeout, this, [this] { runCheck(); });
}

void ReachabilityProbe::watch()
{
    // Only the first watcher starts the timer. A later one joins the running checks and hears
    // nothing until the answer changes.
    if (++m_watchers > 1)
        return;
    m_last.reset();
    m_timer.start();
    runCheck();
}

void ReachabilityProbe::unwatch()
{
    if (m_watchers == 0 || --m_watchers > 0)
        return;
    m_timer.stop();
    m_last.reset();
    // Makes a check that is still waiting stale, so it cannot emit its old answer even if watch()
    // is called again before it resumes.
    m_watch.advance();
}

QCoro::Task<void> ReachabilityProbe::runCheck()
{
    const AsyncGuard guard(this, m_watch);
    const bool connected = co_await test();
    if (!guard.stillCurrent() || m_watchers == 0)
        co_return;
    // An empty m_last equals neither true nor false, so the first answer after watch() passes.
    if (m_last == connected)
        co_return;
    m_last = connected;
    Q_EMIT statusChanged(connected);
}

std::optional<ProbeTarget> parseProbeTarget(const QString& text)
{
    // The last colon starts the port, which leaves a v6 address whole: "[::1]:443" gives "::1" and
    // 443, while "::1:443" is refused below.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(QLatin1Char(':')))
        return std::nullopt; // a v6 address needs its brackets
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    // The range is checked before the narrowing to quint16, which would turn 70000 into 4464.
    if (!ok || host.isEmpty() || port == 0 || port > 65535)
        return std::nullopt;
    return ProbeTarget{host, quint16(port)};
}

QList<ProbeTarget> deploymentProbeTargets()
{
    QList<ProbeTarget> targets;
    for (const char* entry : kv::deployment::reachabilityProbeTargets) {
        const QString text = QString::fromUtf8(entry).trimmed();
        if (text.isEmpty())
            continue;
        if (const auto target = parseProbeTarget(text))
            targets << *target;
        else
            qCWarning(lcNetwork).noquote() << "Reachability probe: ignoring the malformed target" << text;
    }
    return targets;
}

namespace detail {

// Tries every address at once; answers as soon as one connects or all have failed. Awaited once:
// the waiter resumes on the next turn of the event loop, or at once when the race is stopped.
class ConnectRace : public QObject {
    Q_OBJECT
public:
    ConnectRace(const QList<ProbeTarget>& targets, std::chrono::milliseconds limit)
        : m_remaining(int(targets.size()))
    {
        for (const ProbeTarget& target : targets) {
            auto* socket = new QTcpSocket(this);
            connect(socket, &QTcpSocket::connected, this, [this, socket] {
                socket->abort();
                finish(true);
            });
            connect(socket, &QTcpSocket::errorOccurred, this, [this] {
                if (--m_remaining == 0)
                    finish(false);
            });
            socket->connectToHost(target.host, target.port);
        }
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { finish(false); });
        m_timer.start(limit);
        // Without targets no socket signal comes, and the caller would wait out the whole limit
        // for a certain no.
        if (targets.isEmpty())
            QMetaObject::invokeMethod(this, [this] { finish(false); }, Qt::QueuedConnection);
    }

    void stop()
    {
        // finish() only queues the resume, which needs a running event loop, so the waiter is also
        // resumed directly. The queued call then finds no waiter, or is dropped with the destroyed
        // race.
        finish(false);
        resumeWaiter();
    }

    bool await_ready() const noexcept { return m_result.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) { m_waiter = waiter; }
    bool await_resume() const { return m_result.value_or(false); }

private:
    void finish(bool reachable)
    {
        if (m_result)
            return;
        m_result = reachable;
        m_timer.stop();
        for (auto* socket : findChildren<QTcpSocket*>())
            socket->abort();
        // Not from inside a socket's signal: the waiter's end destroys this race and its sockets.
        QMetaObject::invokeMethod(this, [this] { resumeWaiter(); }, Qt::QueuedConnection);
    }

    void resumeWaiter()
    {
        // The handle is cleared first so that the waiter resumes only once. Resuming may destroy
        // this race, so no member may be used afterwards.
        if (auto waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }

    int m_remaining;
    QTimer m_timer;
    std::optional<bool> m_result;
    std::coroutine_handle<> m_waiter;
};

} // namespace detail

TcpReachabilityProbe::TcpReachabilityProbe(QObject* parent)
    : TcpReachabilityProbe(deploymentProbeTargets(), std::chrono::seconds(10), parent)
{}

TcpReachabilityProbe::TcpReachabilityProbe(QList<ProbeTarget> targets, std::chrono::milliseconds limit,
                                           QObject* parent)
    : ReachabilityProbe(parent), m_targets(std::move(targets)), m_limit(limit)
{}

QCoro::Task<bool> TcpReachabilityProbe::test()
{
    auto race = std::make_shared<detail::ConnectRace>(m_targets, m_limit);
    std::erase_if(m_races, [](const auto& running) { return running.expired(); });
    m_races.push_back(race);
    // The probe may be gone once this resumes; only the race is used after it.
    co_return co_await *race;
}

void TcpReachabilityProbe::stopTests()
{
    // The list is taken out first, because a resumed waiter may start a new test and change
    // m_races during the loop.
    for (const auto& running : std::exchange(m_races, {})) {
        if (const auto race = running.lock())
            race->stop();
    }
}

} // namespace kv::core

#include "reachability_probe.moc"
