// Shows its content unchanged and turns each published connectivity change into a toast.
#pragma once

#include "core/services/network/network_connectivity_service.h"

#include <QWidget>

namespace kv::core {

class NetworkStatusListener : public QWidget {
    Q_OBJECT
public:
    NetworkStatusListener(NetworkConnectivityService& service, QWidget* content, QWidget* parent = nullptr);

    static inline const QString kOfflineMessage = QStringLiteral("You are offline. Some features may not work.");
    static inline const QString kOnlineMessage = QStringLiteral("Back online.");
};

} // namespace kv::core
