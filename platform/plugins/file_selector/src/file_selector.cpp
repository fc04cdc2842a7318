/*
 * Answers path requests from a method channel by opening file dialogs. The method name picks the
 * dialog mode, the arguments fill one request, and the dialog's callback later turns the chosen
 * paths into the reply. Unknown methods and bad extension arguments get a failure before a dialog
 * opens.
 */
#include "kavisto/plugins/file_selector.h"

#include "kavisto/channels/method_channel.h"
#include "kavisto/plugins/file_dialog.h"

#include <QPointer>

#include <map>

namespace kv::plugins {

namespace {

Value answerFor(FileDialogRequest::Mode mode, const std::optional<QStringList>& chosen)
{
    // Only openFiles answers with a list, even for a single path; the other modes unwrap the first
    // one. first() needs an element, so a cancelled dialog must arrive as nullopt and not as an
    // empty list.
    if (chosen && mode != FileDialogRequest::Mode::openFiles)
        return chosen->first();
    return pathListOrNull(chosen);
}

} // namespace

void registerFileSelectorPlugin(PluginRegistrar& registrar)
{
    // QPointer turns null when the widget is destroyed, so a later call does not carry a dangling
    // view.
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
            // The mode is copied because request is a local that may be gone by the time the user
            // has chosen.
            showFileDialog(view, request, [result, kind = request.mode](std::optional<QStringList> chosen) {
                result(MethodResult::success(answerFor(kind, chosen)));
            });
        });
}

} // namespace kv::plugins
