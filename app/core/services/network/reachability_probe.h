// Whether the cloud can be reached: a TCP connection to the deployment's probe targets (by
// default the embedded storage server).
#pragma once

#include "core/bloc/bloc.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace kv::core {

namespace detail {
class ConnectRace;
}

class ReachabilityProbe : public QObject {
    Q_OBJECT
public:
    explicit ReachabilityProbe(QObject* parent = nullptr);

    // One test: reachable or not. Never throws.
    virtual QCoro::Task<bool> test() = 0;

    // Status changes: while watched, tests at once and then every interval, and emits
    // statusChanged() when the answer differs from the last one emitted (the first always).
    // The last watcher leaving stops the tests and forgets the last status.
    void watch();
    void unwatch();
    void setInterval(std::chrono::milliseconds interval) { m_timer.setInterval(interval); }

    // Ends every test under way at once, as unreachable: when closing down, nothing may be left
    // waiting for an event loop that no longer runs.
    virtual void stopTests() {}

Q_SIGNALS:
    void statusChanged(bool connected);

private:
    QCoro::Task<void> runCheck();

    QTimer m_timer;
    int m_watchers = 0;
    Generation m_watch; // a test started before the watch ended must not emit
    std::optional<bool> m_last;
};

// One address the probe connects to.
struct ProbeTarget {
    QString host;
    quint16 port = 0;
    bool operator==(const ProbeTarget&) const = default;
};

// "host:port" or "[v6 address]:port"; nothing when the text is not of that form.
std::optional<ProbeTarget> parseProbeTarget(const QString& text);
// The deployment's probe targets; malformed entries are logged and left out.
QList<ProbeTarget> deploymentProbeTargets();

// The real probe: a TCP connection to each target, 10 s per connection, all tried at once.
class TcpReachabilityProbe : public ReachabilityProbe {
    Q_OBJECT
public:
    // Defaults: the deployment's probe targets, a 10 s time limit.
    explicit TcpReachabilityProbe(QObject* parent = nullptr);
    TcpReachabilityProbe(QList<ProbeTarget> targets, std::chrono::milliseconds limit, QObject* parent = nullptr);

    QCoro::Task<bool> test() override;
    void stopTests() override;

private:
    QList<ProbeTarget> m_targets;
    std::chrono::milliseconds m_limit;
    std::vector<std::weak_ptr<detail::ConnectRace>> m_races; // the tests under way
};

} // namespace kv::core
