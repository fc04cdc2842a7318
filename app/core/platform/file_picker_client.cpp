/*
 * Turns file and folder picks into method calls on one channel and awaits the user's choice. Both
 * file pickers go through pick(), differing in allowMultiple; it turns a null reply into an empty
 * list, which pickFile in turn reports as no value.
 */
#include "core/platform/file_picker_client.h"

#include "core/platform/reply_values.h"

namespace kv::app {

namespace {
const QString kChannel = QStringLiteral("kavisto/file_picker");
} // namespace

namespace {

// The parameters are taken by value so that they live in the coroutine's frame and stay valid
// across the co_await.
QCoro::Task<QStringList> pick(QStringList extensions, bool allowMultiple, QString dialogTitle)
{
    ValueList extensionList;
    for (const QString& extension : extensions)
        extensionList.emplace_back(extension);
    const Value reply = co_await invokeMethod(kChannel, QStringLiteral("pickFiles"),
                                              ValueMap{{QStringLiteral("extensions"), Value(std::move(extensionList))},
                                                       {QStringLiteral("allowMultiple"), allowMultiple},
                                                       {QStringLiteral("dialogTitle"), dialogTitle}});
    // Null means the user cancelled, which is no error, so it is handled before the reply is read
    // as a list.
    if (reply.isNull())
        co_return QStringList();
    co_return replyTextList(reply, QStringLiteral("File picker pickFiles"));
}

} // namespace

QCoro::Task<QStringList> FilePickerClient::pickFiles(QStringList extensions, QString dialogTitle)
{
    co_return co_await pick(std::move(extensions), true, std::move(dialogTitle));
}

QCoro::Task<std::optional<QString>> FilePickerClient::pickFile(QStringList extensions, QString dialogTitle)
{
    const QStringList picked = co_await pick(std::move(extensions), false, std::move(dialogTitle));
    if (picked.isEmpty())
        co_return std::nullopt;
    // Should the reply hold several paths, the rest are ignored.
    co_return picked.first();
}

QCoro::Task<std::optional<QString>> FilePickerClient::pickDirectory(QString dialogTitle)
{
    const Value reply = co_await invokeMethod(kChannel, QStringLiteral("pickDirectory"),
                                              ValueMap{{QStringLiteral("dialogTitle"), dialogTitle}});
    co_return replyOptionalText(reply, QStringLiteral("File picker pickDirectory"));
}

} // namespace kv::app
