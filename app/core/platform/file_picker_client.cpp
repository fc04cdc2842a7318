#include "core/platform/file_picker_client.h"

#include "core/platform/reply_values.h"

namespace kv::app {

namespace {
const QString kChannel = QStringLiteral("kavisto/file_picker");
} // namespace

QCoro::Task<QStringList> FilePickerClient::pickFiles(QStringList extensions, QString dialogTitle)
{
    ValueList extensionList;
    for (const QString& extension : extensions)
        extensionList.emplace_back(extension);
    const Value reply = co_await invokeMethod(kChannel, QStringLiteral("pickFiles"),
                                              ValueMap{{QStringLiteral("extensions"), Value(std::move(extensionList))},
                                                       {QStringLiteral("allowMultiple"), true},
                                                       {QStringLiteral("dialogTitle"), dialogTitle}});
    if (reply.isNull())
        co_return QStringList();
    co_return replyTextList(reply, QStringLiteral("File picker pickFiles"));
}

QCoro::Task<std::optional<QString>> FilePickerClient::pickDirectory(QString dialogTitle)
{
    const Value reply = co_await invokeMethod(kChannel, QStringLiteral("pickDirectory"),
                                              ValueMap{{QStringLiteral("dialogTitle"), dialogTitle}});
    co_return replyOptionalText(reply, QStringLiteral("File picker pickDirectory"));
}

} // namespace kv::app
