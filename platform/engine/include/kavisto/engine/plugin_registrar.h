// What a plug-in gets to register itself: its name and the platform side's messenger.
#pragma once

#include "kavisto/channels/binary_messenger.h"

#include <QString>
#include <QWidget>

namespace kv {

class PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;
    virtual const QString& pluginName() const = 0;
    // Sends to the application's handlers; handlers set here answer the application's messages.
    virtual BinaryMessenger& messenger() = 0;
    // The engine's view, for plug-ins that need the window (drop target, pickers).
    virtual QWidget* view() = 0;
};

// The engine's plug-in registry: one registrar per plug-in name.
class PluginRegistry {
public:
    virtual ~PluginRegistry() = default;
    virtual PluginRegistrar& registrarForPlugin(const QString& pluginName) = 0;
};

} // namespace kv
