/*
 * Turns connectivity reports and probe results into one online or offline status and publishes it
 * only when it differs from the last. start() runs one test before it connects the watcher and the
 * probe, so the first result comes from that test; afterwards both sources end in updateStatus().
 * Code after a wait checks its guard first, because the service may be gone by then.
 */
#include "core/services/network/network_connectivity_service.h"

#include "core/bloc/bloc.h"
#include "core/services/network/platform_connectivity_watcher.h"

namespace kv::core {

NetworkConnectivityService::NetworkConnectivityService()
    : NetworkConnectivityService(std::make_shared<TcpReachabilityProbe>(),
                                 std::make_unique<PlatformConnectivityWatcher>())
{}

NetworkConnectivityService::NetworkConnectivityService(std::shared_ptr<ReachabilityProbe> probe,
                                                       std::unique_ptr<ConnectivityWatcher> watcher)
    : m_probe(std::move(probe)), m_watcher(std::move(watcher))
{}

NetworkConnectivityService::~NetworkConnectivityService()
{
    // Covers destruction without dispose(): the probe is shared and may live on, and would keep
    // testing for a watcher that is gone.
    if (m_watchingProbe)
        m_probe->unwatch();
}

QCoro::Task<void> NetworkConnectivityService::start()
{
    const AsyncGuard guard(this);
    const bool reachable = co_await m_probe->test();
    if (!guard.stillCurrent() || m_closed)
        co_return;
    updateStatus(reachable ? NetworkStatus::online : NetworkStatus::offline);
    followChanges();
}

void NetworkConnectivityService::followChanges()
{
    m_watcherConnection = connect(m_watcher.get(), &ConnectivityWatcher::changed, this, [this] { retest(); });
    m_watcher->start();

    m_probeConnection = connect(m_probe.get(), &ReachabilityProbe::statusChanged, this, [this](bool connected) {
        updateStatus(connected ? NetworkStatus::online : NetworkStatus::offline);
    });
    m_watchingProbe = true;
    m_probe->watch();
}

QCoro::Task<void> NetworkConnectivityService::retest()
{
    const AsyncGuard guard(this);
    const bool reachable = co_await m_probe->test();
    if (guard.stillCurrent())
        updateStatus(reachable ? NetworkStatus::online : NetworkStatus::offline);
}

void NetworkConnectivityService::updateStatus(NetworkStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    if (!m_closed)
        Q_EMIT statusChanged(status);
}

QCoro::Task<void> NetworkConnectivityService::dispose()
{
    // Set before stopTests(), which resumes waiting tests at once as unreachable: start() would
    // otherwise publish offline and begin watching during shutdown.
    m_closed = true;
    m_probe->stopTests();
    disconnect(m_watcherConnection);
    co_await m_watcher->stop();
    disconnect(m_probeConnection);
    if (m_watchingProbe) {
        m_watchingProbe = false;
        m_probe->unwatch();
    }
}

} // namespace kv::core
