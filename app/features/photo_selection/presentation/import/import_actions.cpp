/*
 * Turns picked or dropped paths into local nodes and hands them to the photo-selection container
 * as one `AddObjectsToRaw` event. Each import is a coroutine that waits for a picker or for the
 * disk, so it keeps its widget in a guarded pointer and looks at it again before sending. Paths
 * reported as unreadable travel beside the nodes in the same event.
 */
#include "features/photo_selection/presentation/import/import_actions.h"

#include "core/bloc/bloc_provider.h"
#include "core/logging/log_categories.h"
#include "core/platform/file_picker_client.h"
#include "features/photo_selection/domain/services/app_functions.h"
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"

#include <QPointer>
#include <QWidget>

#include <exception>

namespace kv::photo_selection::import_actions {
namespace {

// The last step of each import. A widget destroyed in the meantime ends it silently; a failing
// container lookup is logged here, so it does not reach the coroutine.
void sendImport(const QPointer<QWidget>& context, LocalObjectList nodes, QStringList unreadable = {})
{
    if (!context)
        return;
    try {
        core::BlocProvider::of<PhotoSelectionBloc>(context).add(
            AddObjectsToRaw{std::move(nodes), std::move(unreadable)});
    } catch (const std::exception& error) {
        qCWarning(lcImport).noquote() << "Import not sent:" << error.what();
    }
}

} // namespace

QCoro::Task<void> importFiles(QWidget* context)
{
    // Taken before the first wait: the widget may be destroyed while the picker is open, and the
    // raw pointer would then dangle.
    const QPointer<QWidget> sender(context);
    QStringList paths;
    try {
        paths = co_await app::FilePickerClient::pickFiles(
            {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")});
    } catch (const std::exception& error) {
        qCWarning(lcImport).noquote() << "File picker failed:" << error.what();
        co_return;
    }
    if (paths.isEmpty())
        co_return;
    LocalObjectList nodes;
    QStringList unreadable;
    for (const QString& path : paths) {
        if (!AppFunctions::isPicturePath(path))
            continue;
        // One try for each path, so a file that fails leaves the nodes already built untouched.
        try {
            nodes.append(co_await AppFunctions::buildLocalObject(path, &unreadable));
        } catch (const std::exception&) {
            // An item that cannot be built stays out.
        }
    }
    sendImport(sender, std::move(nodes), std::move(unreadable));
}

QCoro::Task<void> importFolders(QWidget* context)
{
    const QPointer<QWidget> sender(context);
    try {
        const std::optional<QString> folder = co_await app::FilePickerClient::pickDirectory();
        if (!folder)
            co_return;
        QStringList unreadable;
        LocalObjectEntity node = co_await AppFunctions::buildLocalObject(*folder, &unreadable);
        sendImport(sender, {std::move(node)}, std::move(unreadable));
    } catch (const std::exception& error) {
        qCWarning(lcImport).noquote() << "Folder import stopped:" << error.what();
    }
}

QCoro::Task<void> importDroppedItems(QWidget* panel, QStringList paths)
{
    const QPointer<QWidget> target(panel);
    QStringList unreadable;
    LocalObjectList nodes = co_await AppFunctions::parseDroppedItems(std::move(paths), &unreadable);
    // A panel hidden while the items were being read drops the whole import, even though its nodes
    // are ready.
    if (!target || !target->isVisible())
        co_return;
    sendImport(target, std::move(nodes), std::move(unreadable));
}

} // namespace kv::photo_selection::import_actions
