/*
 * Looks up the user's temporary and documents folders through QStandardPaths and makes sure they
 * exist before answering. The handler picks the location by method name, and existingFolder() does
 * the rest and answers within the call.
 */
#include "kavisto/plugins/standard_dirs.h"

#include "kavisto/channels/method_channel.h"

#include <QDir>
#include <QStandardPaths>

namespace kv::plugins {

namespace {

MethodResult existingFolder(QStandardPaths::StandardLocation location, const QString& what)
{
    const QString path = QStandardPaths::writableLocation(location);
    // Qt gives an empty path when it cannot determine the location; stopping here keeps mkpath()
    // and absolutePath() from working on an empty path.
    if (path.isEmpty())
        return MethodResult::failure(QStringLiteral("unavailable"),
                                     QStringLiteral("The %1 folder is not known on this system").arg(what));
    // mkpath() creates missing parents too and returns true when the folder is already there, so
    // repeated calls succeed.
    if (!QDir().mkpath(path))
        return MethodResult::failure(QStringLiteral("unavailable"),
                                     QStringLiteral("The %1 folder %2 cannot be created").arg(what, path));
    return MethodResult::success(QDir(path).absolutePath());
}

} // namespace

void registerStandardDirsPlugin(PluginRegistrar& registrar)
{
    MethodChannel(registrar.messenger(), QStringLiteral("kavisto/standard_dirs"))
        .setMethodCallHandler([](const MethodCall& call, MethodChannel::ResultCallback result) {
            if (call.method == QLatin1String("getTemporaryDirectory"))
                result(existingFolder(QStandardPaths::TempLocation, QStringLiteral("temporary")));
            else if (call.method == QLatin1String("getDocumentsDirectory"))
                result(existingFolder(QStandardPaths::DocumentsLocation, QStringLiteral("documents")));
            else
                result(MethodResult::failure(QStringLiteral("not-implemented"),
                                             QStringLiteral("Unknown standard folder method %1").arg(call.method)));
        });
}

} // namespace kv::plugins
