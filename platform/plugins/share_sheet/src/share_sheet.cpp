/*
 * Registers a handler that keeps no state and refuses whatever it is asked.
 */
#include "kavisto/plugins/share_sheet.h"

#include "kavisto/channels/method_channel.h"

namespace kv::plugins {

void registerShareSheetPlugin(PluginRegistrar& registrar)
{
    // The call is not looked at, so an unknown method name also gets "unavailable" rather than
    // "not-implemented".
    MethodChannel(registrar.messenger(), QStringLiteral("kavisto/share_sheet"))
        .setMethodCallHandler([](const MethodCall&, MethodChannel::ResultCallback result) {
            result(MethodResult::failure(QStringLiteral("unavailable"),
                                         QStringLiteral("Sharing is unavailable on this platform")));
        });
}

} // namespace kv::plugins
