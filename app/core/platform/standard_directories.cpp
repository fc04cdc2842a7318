/*
 * Asks the platform for a folder and suspends until it answers; an error reply throws at the
 * co_await, a reply that is not text throws in replyText, and both reach whoever awaits the task.
 */
#include "core/platform/standard_directories.h"

#include "core/platform/reply_values.h"

namespace kv::app {

namespace {
const QString kChannel = QStringLiteral("kavisto/standard_dirs");
}

QCoro::Task<QString> StandardDirectories::temporaryDirectory()
{
    const Value reply = co_await invokeMethod(kChannel, QStringLiteral("getTemporaryDirectory"));
    co_return replyText(reply, QStringLiteral("Temporary folder"));
}

QCoro::Task<QString> StandardDirectories::documentsDirectory()
{
    const Value reply = co_await invokeMethod(kChannel, QStringLiteral("getDocumentsDirectory"));
    co_return replyText(reply, QStringLiteral("Documents folder"));
}

} // namespace kv::app
