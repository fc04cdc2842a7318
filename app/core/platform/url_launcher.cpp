#include "core/platform/url_launcher.h"

#include "core/platform/reply_values.h"

namespace kv::app {

namespace {
// Built outside the coroutine: GCC 12 rejects brace-initialised maps of literals in them.
Value urlArguments(const QString& url) { return ValueMap{{QStringLiteral("url"), url}}; }
} // namespace

QCoro::Task<bool> UrlLauncher::launch(QString url)
{
    const Value reply =
        co_await invokeMethod(QStringLiteral("kavisto/url_launcher"), QStringLiteral("launch"), urlArguments(url));
    co_return replyBool(reply, QStringLiteral("URL launcher"));
}

} // namespace kv::app
