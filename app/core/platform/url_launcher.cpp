/*
 * Sends the link unchanged as the argument "url" and returns the yes-or-no reply, throwing on any
 * other kind.
 */
#include "core/platform/url_launcher.h"

#include "core/platform/reply_values.h"

namespace kv::app {

QCoro::Task<bool> UrlLauncher::launch(QString url)
{
    const Value reply =
        co_await invokeMethod(QStringLiteral("kavisto/url_launcher"), QStringLiteral("launch"), ValueMap{{QStringLiteral("url"), url}});
    co_return replyBool(reply, QStringLiteral("URL launcher"));
}

} // namespace kv::app
