/*
 * Answers two method calls by opening a file dialog for each. The handler returns while the dialog
 * is still open, and the reply is sent later from the dialog's callback, which keeps its own copy
 * of `result`. Bad extensions and unknown methods are answered at once, with no dialog.
 */
#include "kavisto/plugins/file_picker.h"

#include "kavisto/channels/method_channel.h"
#include "kavisto/plugins/file_dialog.h"

#include <QPointer>

namespace kv::plugins {

void registerFilePickerPlugin(PluginRegistrar& registrar)
{
    // Held weakly because the handler may outlive the view; the dialog then opens without a
    // parent.
    QPointer<QWidget> view = registrar.view();
    MethodChannel(registrar.messenger(), QStringLiteral("kavisto/file_picker"))
        .setMethodCallHandler([view](const MethodCall& call, MethodChannel::ResultCallback result) {
            FileDialogRequest request;
            request.title = textArgument(call.arguments, "dialogTitle");
            if (call.method == QLatin1String("pickFiles")) {
                if (auto error = readExtensions(call.arguments, request.extensions)) {
                    result(MethodResult::failure(error->code, error->message));
                    return;
                }
                const Value* multiple = call.arguments.find(QStringLiteral("allowMultiple"));
                // Only an explicit false limits the choice to one file; a missing or non-boolean
                // value counts as true.
                const bool many = !multiple || !multiple->isBool() || multiple->toBool();
                request.mode = many ? FileDialogRequest::Mode::openFiles : FileDialogRequest::Mode::openFile;
                showFileDialog(view, request, [result](std::optional<QStringList> chosen) {
                    result(MethodResult::success(pathListOrNull(chosen)));
                });
            } else if (call.method == QLatin1String("pickDirectory")) {
                request.mode = FileDialogRequest::Mode::directory;
                showFileDialog(view, request, [result](std::optional<QStringList> chosen) {
                    // first() needs a non-empty list, which showFileDialog ensures by reporting an
                    // empty selection as nullopt.
                    result(MethodResult::success(chosen ? Value(chosen->first()) : Value()));
                });
            } else {
                result(MethodResult::failure(QStringLiteral("not-implemented"),
                                             QStringLiteral("Unknown file picker method %1").arg(call.method)));
            }
        });
}

} // namespace kv::plugins
