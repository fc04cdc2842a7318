#include "kavisto/plugins/device_info.h"

#include "kavisto/channels/method_channel.h"

#include <QThread>

#include <algorithm>

namespace kv::plugins {

void registerDeviceInfoPlugin(PluginRegistrar& registrar)
{
    MethodChannel(registrar.messenger(), QStringLiteral("kavisto/device_info"))
        .setMethodCallHandler([](const MethodCall& call, MethodChannel::ResultCallback result) {
            if (call.method == QLatin1String("getCpuCount")) {
                // Counts the cores this process may run on, which is what its pools can use.
                result(MethodResult::success(std::max(1, QThread::idealThreadCount())));
                return;
            }
            result(MethodResult::failure(QStringLiteral("not-implemented"),
                                         QStringLiteral("Unknown device information method %1").arg(call.method)));
        });
}

} // namespace kv::plugins
