/*
 * Opens links in the desktop's default application after testing them. launch() takes the text
 * from the arguments, parses it and asks refusal() for a reason against it; with none, the link
 * goes to QDesktopServices.
 */
#include "kavisto/plugins/url_launcher.h"

#include "kavisto/channels/method_channel.h"

#include <QDesktopServices>
#include <QUrl>

namespace kv::plugins {

namespace {

// Handing other schemes (file:, javascript:, custom handlers) to the desktop could run programs.
std::optional<QString> refusal(const QUrl& url)
{
    if (!url.isValid())
        return QStringLiteral("Not a valid link");
    const QString scheme = url.scheme().toLower();
    // A scheme alone is not enough: "https:" parses but names no host, so it is refused here.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.host().isEmpty() ? std::optional<QString>(QStringLiteral("A web link needs a host")) : std::nullopt;
    // The address of a mail link is its path, so "mailto:?subject=Hi" is refused: it has a query
    // but an empty path.
    if (scheme == QLatin1String("mailto"))
        return url.path().isEmpty() ? std::optional<QString>(QStringLiteral("A mail link needs an address")) : std::nullopt;
    // A text without a scheme, such as "example.com", also ends here, because its scheme is empty.
    return QStringLiteral("Only http, https and mailto links can be opened");
}

MethodResult launch(const Value& arguments)
{
    const Value* text = arguments.find(QStringLiteral("url"));
    if (!text || !text->isString())
        return MethodResult::failure(QStringLiteral("invalid-argument"), QStringLiteral("The argument \"url\" must be a text"));
    // Strict mode makes a malformed text invalid, where the default tolerant mode would repair it
    // and open something other than what was given.
    const QUrl url(text->toString(), QUrl::StrictMode);
    if (auto why = refusal(url))
        return MethodResult::failure(QStringLiteral("invalid-argument"), QStringLiteral("%1: %2").arg(*why, text->toString()));
    // A desktop that cannot open the link is a success holding false; failures are kept for bad
    // arguments.
    return MethodResult::success(QDesktopServices::openUrl(url));
}

} // namespace

void registerUrlLauncherPlugin(PluginRegistrar& registrar)
{
    MethodChannel(registrar.messenger(), QStringLiteral("kavisto/url_launcher"))
        .setMethodCallHandler([](const MethodCall& call, MethodChannel::ResultCallback result) {
            if (call.method == QLatin1String("launch"))
                result(launch(call.arguments));
            else
                result(MethodResult::failure(QStringLiteral("not-implemented"),
                                             QStringLiteral("Unknown URL launcher method %1").arg(call.method)));
        });
}

} // namespace kv::plugins
