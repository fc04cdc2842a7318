#include "kavisto/plugins/file_storage.h"

#include "kavisto/channels/method_channel.h"

#include <QDebug>

namespace kv::plugins {

// Placeholder until the embedded cloud store lands: every call answers "unavailable".
void registerFileStoragePlugin(PluginRegistrar& registrar)
{
    static std::vector<std::unique_ptr<MethodChannel>> channels;
    auto channel = std::make_unique<MethodChannel>(registrar.messenger(), QStringLiteral("kavisto/file_storage"));
    channel->setMethodCallHandler([](const MethodCall&, MethodChannel::ResultCallback result) {
        result(MethodResult::failure(QStringLiteral("unavailable"), QStringLiteral("not available yet")));
    });
    channels.push_back(std::move(channel));
}

} // namespace kv::plugins
