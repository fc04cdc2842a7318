#include "kavisto/plugins/file_storage.h"

#include "file_storage_plugin.h"

#include "kavisto/plugins/cloud_core_state.h"

#include <kavisto/deployment_settings.h>

#include <map>
#include <optional>

namespace kv::plugins {

namespace {

using file_storage::FileStoragePlugin;

// One instance per engine; it ends with the engine's view, or with a new registration on the
// same messenger.
std::map<BinaryMessenger*, std::shared_ptr<FileStoragePlugin>>& instances()
{
    static std::map<BinaryMessenger*, std::shared_ptr<FileStoragePlugin>> plugins;
    return plugins;
}

std::weak_ptr<FileStoragePlugin>& latest()
{
    static std::weak_ptr<FileStoragePlugin> plugin;
    return plugin;
}

std::optional<quint16>& portOverride()
{
    static std::optional<quint16> port;
    return port;
}

std::optional<QString> dataRoot()
{
    return kv::cloud::CloudCoreState::instance().dataRoot();
}

} // namespace

void registerFileStoragePlugin(PluginRegistrar& registrar)
{
    BinaryMessenger* messenger = &registrar.messenger();
    instances().erase(messenger);
    auto plugin = std::make_shared<FileStoragePlugin>(*messenger, &dataRoot);
    plugin->start(portOverride().value_or(quint16(kv::deployment::storagePort)));
    latest() = plugin;
    instances()[messenger] = plugin;
    if (QWidget* view = registrar.view()) {
        auto* anchor = new QObject(view);
        QObject::connect(anchor, &QObject::destroyed, [messenger, weak = std::weak_ptr(plugin)]() {
            auto found = instances().find(messenger);
            if (found != instances().end() && found->second == weak.lock())
                instances().erase(found);
        });
    }
}

quint16 fileStorageDownloadPort()
{
    const auto plugin = latest().lock();
    return plugin ? plugin->urlPort() : quint16(kv::deployment::storagePort);
}

void setFileStorageServerPortForTesting(quint16 port)
{
    portOverride() = port;
}

} // namespace kv::plugins
