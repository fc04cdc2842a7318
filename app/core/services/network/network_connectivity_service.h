// Tells the app when the internet stops or starts being reachable. Only changes are
// published; the status starts as online.
#pragma once

#include "core/services/network/reachability_probe.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

namespace kv::core {

enum class NetworkStatus { online, offline };

// Reports that the machine's network connections changed (what changed is not looked at).
class ConnectivityWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() = 0;
    virtual QCoro::Task<void> stop() = 0;
Q_SIGNALS:
    void changed();
};

class NetworkConnectivityService : public QObject {
    Q_OBJECT
public:
    // The platform's connectivity events and the TCP probe.
    NetworkConnectivityService();
    NetworkConnectivityService(std::shared_ptr<ReachabilityProbe> probe, std::unique_ptr<ConnectivityWatcher> watcher);
    ~NetworkConnectivityService() override;

    // Sets the status from a first test, then follows connectivity reports and the probe.
    QCoro::Task<void> start();
    // Ends all watching; nothing is published afterwards.
    QCoro::Task<void> dispose();

    NetworkStatus currentStatus() const { return m_status; }

Q_SIGNALS:
    // The status stream: each change, to whoever is connected at the time.
    void statusChanged(kv::core::NetworkStatus status);

private:
    void updateStatus(NetworkStatus status);
    void followChanges();
    QCoro::Task<void> retest();

    std::shared_ptr<ReachabilityProbe> m_probe;
    std::unique_ptr<ConnectivityWatcher> m_watcher;
    NetworkStatus m_status = NetworkStatus::online;
    QMetaObject::Connection m_watcherConnection;
    QMetaObject::Connection m_probeConnection;
    bool m_watchingProbe = false;
    bool m_closed = false;
};

} // namespace kv::core
