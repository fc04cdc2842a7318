#include "core/platform/file_picker_client.h"

#include "core/platform/reply_values.h"

namespace kv::app {

namespace {
const QString kChannel = QStringLiteral("kavisto/file_picker");

// Built outside the coroutines: GCC 12 rejects brace-initialised maps of literals in them.
Value pickFilesArguments(const QStringList& extensions, const QString& dialogTitle)
{
    ValueList list;
    for (const QString& extension : extensions)
        list.emplace_back(extension);
    return ValueMap{{QStringLiteral("extensions"), Value(std::move(list))},
                    {QStringLiteral("allowMultiple"), true},
                    {QStringLiteral("dialogTitle"), dialogTitle}};
}

Value titleArguments(const QString& dialogTitle) { return ValueMap{{QStringLiteral("dialogTitle"), dialogTitle}}; }

} // namespace

QCoro::Task<QStringList> FilePickerClient::pickFiles(QStringList extensions, QString dialogTitle)
{
    const Value reply =
        co_await invokeMethod(kChannel, QStringLiteral("pickFiles"), pickFilesArguments(extensions, dialogTitle));
    if (reply.isNull())
        co_return QStringList();
    co_return replyTextList(reply, QStringLiteral("File picker pickFiles"));
}

QCoro::Task<std::optional<QString>> FilePickerClient::pickDirectory(QString dialogTitle)
{
    const Value reply = co_await invokeMethod(kChannel, QStringLiteral("pickDirectory"), titleArguments(dialogTitle));
    co_return replyOptionalText(reply, QStringLiteral("File picker pickDirectory"));
}

} // namespace kv::app
