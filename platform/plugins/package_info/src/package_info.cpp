/*
 * Answers getAll on the package information channel with fixed texts and the version set at build
 * time, at once and without any state.
 */
#include "kavisto/plugins/package_info.h"

#include "kavisto/channels/method_channel.h"

namespace kv::plugins {

void registerPackageInfoPlugin(PluginRegistrar& registrar)
{
    MethodChannel(registrar.messenger(), QStringLiteral("kavisto/package_info"))
        .setMethodCallHandler([](const MethodCall& call, MethodChannel::ResultCallback result) {
            if (call.method == QLatin1String("getAll")) {
                // KV_APP_VERSION has to be a quoted string literal, since QStringLiteral works on
                // literals alone. The build number is sent as an empty text, so the key is present
                // for callers that read it.
                result(MethodResult::success(ValueMap{
                    {QStringLiteral("appName"), QStringLiteral("Kavisto")},
                    {QStringLiteral("packageName"), QStringLiteral("kavisto")},
                    {QStringLiteral("version"), QStringLiteral(KV_APP_VERSION)},
                    {QStringLiteral("buildNumber"), QString()},
                }));
                return;
            }
            result(MethodResult::failure(QStringLiteral("not-implemented"),
                                         QStringLiteral("Unknown package information method %1").arg(call.method)));
        });
}

} // namespace kv::plugins
