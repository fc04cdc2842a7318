/*
 * Forwards platform connectivity events as changed() between start() and stop(); the callback's
 * QPointer drops events that arrive after the watcher is destroyed.
 */
#include "core/services/network/platform_connectivity_watcher.h"

#include <QPointer>

namespace kv::core {

void PlatformConnectivityWatcher::start()
{
    QPointer<PlatformConnectivityWatcher> self(this);
    m_subscription = kv::app::ConnectivityEvents::subscribe([self] {
        if (self)
            Q_EMIT self->changed();
    });
}

QCoro::Task<void> PlatformConnectivityWatcher::stop()
{
    m_subscription.cancel();
    co_return;
}

} // namespace kv::core
