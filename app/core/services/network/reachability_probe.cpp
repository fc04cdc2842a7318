#include "core/services/network/reachability_probe.h"

#include <kavisto/deployment_settings.h>

#include <QCoroSignal>
#include <QDebug>
#include <QPointer>
#include <QTcpSocket>

#include <memory>

namespace kv::core {

ReachabilityProbe::ReachabilityProbe(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(std::chrono::seconds(10));
    connect(&m_timer, &QTimer::timeout, this, [this] { runCheck(m_generation); });
}

void ReachabilityProbe::watch()
{
    if (++m_watchers > 1)
        return;
    m_last.reset();
    m_timer.start();
    runCheck(m_generation);
}

void ReachabilityProbe::unwatch()
{
    if (m_watchers == 0 || --m_watchers > 0)
        return;
    m_timer.stop();
    m_last.reset();
    ++m_generation;
}

QCoro::Task<void> ReachabilityProbe::runCheck(quint64 generation)
{
    QPointer<ReachabilityProbe> self(this);
    const bool connected = co_await test();
    if (!self || generation != self->m_generation || self->m_watchers == 0)
        co_return;
    if (self->m_last == connected)
        co_return;
    self->m_last = connected;
    Q_EMIT self->statusChanged(connected);
}

std::optional<ProbeTarget> parseProbeTarget(const QString& text)
{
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
            qWarning().noquote() << "Reachability probe: ignoring the malformed target" << text;
    }
    return targets;
}

namespace {

// Tries every address at once; answers as soon as one connects or all have failed.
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
        if (targets.isEmpty())
            QMetaObject::invokeMethod(this, [this] { finish(false); }, Qt::QueuedConnection);
    }
    std::optional<bool> result;

Q_SIGNALS:
    void done();

private:
    void finish(bool reachable)
    {
        if (result)
            return;
        result = reachable;
        m_timer.stop();
        for (auto* socket : findChildren<QTcpSocket*>())
            socket->abort();
        Q_EMIT done();
    }

    int m_remaining;
    QTimer m_timer;
};

} // namespace

TcpReachabilityProbe::TcpReachabilityProbe(QObject* parent)
    : TcpReachabilityProbe(deploymentProbeTargets(), std::chrono::seconds(10), parent)
{}

TcpReachabilityProbe::TcpReachabilityProbe(QList<ProbeTarget> targets, std::chrono::milliseconds limit,
                                           QObject* parent)
    : ReachabilityProbe(parent), m_targets(std::move(targets)), m_limit(limit)
{}

QCoro::Task<bool> TcpReachabilityProbe::test()
{
    auto race = std::make_shared<ConnectRace>(m_targets, m_limit);
    if (!race->result)
        co_await qCoro(race.get(), &ConnectRace::done);
    co_return race->result.value_or(false);
}

} // namespace kv::core

#include "reachability_probe.moc"
