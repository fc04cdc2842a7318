#include "kavisto/plugins/file_storage.h"

#include "file_storage_plugin.h"

#include "kavisto/channels/error_codes.h"
#include "kavisto/plugins/cloud_core_state.h"

#include <kavisto/deployment_settings.h>

#include <optional>
#include <vector>

namespace kv::plugins {

namespace {

using file_storage::FileStoragePlugin;

// One instance per engine, in the order of registration; it ends with the engine's view, or
// with a new registration on the same messenger.
using Instances = std::vector<std::pair<BinaryMessenger*, std::shared_ptr<FileStoragePlugin>>>;

Instances& instances()
{
    static Instances plugins;
    return plugins;
}

void forget(BinaryMessenger* messenger, const FileStoragePlugin* plugin = nullptr)
{
    std::erase_if(instances(), [&](const auto& entry) {
        return entry.first == messenger && (!plugin || entry.second.get() == plugin);
    });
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

// Stored download URLs name the fixed port: without the server on it the cloud app does not
// start, and the application reports why and ends.
std::optional<cloud::CloudCoreError> downloadServerStartCheck()
{
    if (auto failure = fileStorageStartFailure())
        return cloud::CloudCoreError{error_code::unavailable, *failure};
    return std::nullopt;
}

} // namespace

void registerFileStoragePlugin(PluginRegistrar& registrar)
{
    kv::cloud::CloudCoreState::instance().setStartCheck(QStringLiteral("file_storage"), &downloadServerStartCheck);
    BinaryMessenger* messenger = &registrar.messenger();
    forget(messenger);
    auto plugin = std::make_shared<FileStoragePlugin>(*messenger, &dataRoot);
    plugin->start(portOverride().value_or(quint16(kv::deployment::storagePort)));
    instances().emplace_back(messenger, plugin);
    if (QWidget* view = registrar.view()) {
        auto* anchor = new QObject(view);
        QObject::connect(anchor, &QObject::destroyed, [messenger, raw = plugin.get()]() { forget(messenger, raw); });
    }
}

quint16 fileStorageDownloadPort()
{
    return instances().empty() ? quint16(kv::deployment::storagePort) : instances().back().second->urlPort();
}

std::optional<QString> fileStorageStartFailure()
{
    return instances().empty() ? std::nullopt : instances().back().second->startFailure();
}

void setFileStorageServerPortForTesting(quint16 port)
{
    portOverride() = port;
}

} // namespace kv::plugins
