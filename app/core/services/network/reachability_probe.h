// Whether the internet can be reached: a TCP connection to port 53 of public DNS resolvers.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <optional>

namespace kv::core {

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

Q_SIGNALS:
    void statusChanged(bool connected);

private:
    QCoro::Task<void> runCheck(quint64 generation);

    QTimer m_timer;
    int m_watchers = 0;
    quint64 m_generation = 0; // a test started before the watch ended must not emit
    std::optional<bool> m_last;
};

// The real probe: TCP port 53 of each address, 10 s per connection, all tried at once.
class TcpReachabilityProbe : public ReachabilityProbe {
    Q_OBJECT
public:
    // Defaults: the deployment's probe addresses, port 53, a 10 s time limit.
    explicit TcpReachabilityProbe(QObject* parent = nullptr);
    TcpReachabilityProbe(QStringList hosts, quint16 port, std::chrono::milliseconds limit, QObject* parent = nullptr);

    QCoro::Task<bool> test() override;

private:
    QStringList m_hosts;
    quint16 m_port;
    std::chrono::milliseconds m_limit;
};

} // namespace kv::core
