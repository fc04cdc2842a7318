// Connectivity reports of the platform's connectivity plug-in.
#pragma once

#include "core/platform/connectivity_events.h"
#include "core/services/network/network_connectivity_service.h"

namespace kv::core {

class PlatformConnectivityWatcher : public ConnectivityWatcher {
    Q_OBJECT
public:
    using ConnectivityWatcher::ConnectivityWatcher;
    void start() override;
    QCoro::Task<void> stop() override;

private:
    kv::app::EventSubscription m_subscription;
};

} // namespace kv::core
