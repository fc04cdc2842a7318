#include "kavisto/plugins/file_selector.h"

#include "kavisto/channels/method_channel.h"
#include "kavisto/plugins/file_dialog.h"

#include <QPointer>

#include <map>

namespace kv::plugins {

namespace {

QString textArgument(const Value& arguments, const char* name)
{
    const Value* value = arguments.find(QString::fromLatin1(name));
    return value && value->isString() ? value->toString() : QString();
}

Value answerFor(FileDialogRequest::Mode mode, const std::optional<QStringList>& chosen)
{
    if (!chosen)
        return {};
    if (mode != FileDialogRequest::Mode::openFiles)
        return chosen->first();
    ValueList paths;
    for (const QString& path : *chosen)
        paths.emplace_back(path);
    return Value(std::move(paths));
}

} // namespace

void registerFileSelectorPlugin(PluginRegistrar& registrar)
{
    QPointer<QWidget> view = registrar.view();
    MethodChannel(registrar.messenger(), QStringLiteral("kavisto/file_selector"))
        .setMethodCallHandler([view](const MethodCall& call, MethodChannel::ResultCallback result) {
            static const std::map<QString, FileDialogRequest::Mode> modes{
                {QStringLiteral("openFile"), FileDialogRequest::Mode::openFile},
                {QStringLiteral("openFiles"), FileDialogRequest::Mode::openFiles},
                {QStringLiteral("getDirectoryPath"), FileDialogRequest::Mode::directory},
                {QStringLiteral("getSavePath"), FileDialogRequest::Mode::save},
            };
            const auto mode = modes.find(call.method);
            if (mode == modes.end()) {
                result(MethodResult::failure(QStringLiteral("not-implemented"),
                                             QStringLiteral("Unknown file selector method %1").arg(call.method)));
                return;
            }
            FileDialogRequest request;
            request.mode = mode->second;
            request.title = textArgument(call.arguments, "dialogTitle");
            request.initialDirectory = textArgument(call.arguments, "initialDirectory");
            request.suggestedName = textArgument(call.arguments, "suggestedName");
            if (auto error = readExtensions(call.arguments, request.extensions)) {
                result(MethodResult::failure(error->code, error->message));
                return;
            }
            showFileDialog(view, request, [result, kind = request.mode](std::optional<QStringList> chosen) {
                result(MethodResult::success(answerFor(kind, chosen)));
            });
        });
}

} // namespace kv::plugins
