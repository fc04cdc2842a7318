#include "core/services/network/network_status_listener.h"

#include "core/utils/app_functions.h"

#include <QVBoxLayout>

namespace kv::core {

NetworkStatusListener::NetworkStatusListener(NetworkConnectivityService& service, QWidget* content, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content)
        layout->addWidget(content);
    // The connection ends with this widget, so a gone listener shows nothing.
    connect(&service, &NetworkConnectivityService::statusChanged, this, [](NetworkStatus status) {
        AppFunctions::showToast(status == NetworkStatus::offline ? kOfflineMessage : kOnlineMessage);
    });
}

} // namespace kv::core
