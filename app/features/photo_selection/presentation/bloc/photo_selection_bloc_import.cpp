// Import into the raw folder that is open when the import starts.
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"

#include "core/logging/log_categories.h"
#include "core/services/local_storage_service.h"
#include "core/utils/app_functions.h"
#include "core/utils/task_pool.h"
#include "features/photo_selection/presentation/bloc/pooled_run.h"
#include "features/photo_selection/domain/services/import_copies.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <vector>

namespace kv::photo_selection {

struct PhotoSelectionBloc::ImportRun {
    Ticket ticket;
    Emitter* emit = nullptr;
    int total = 0;
    int processed = 0;
};

namespace {

using import_copies::Copy;

// Hidden files and the thumbnail caches of file browsers stay out, with all they hold.
bool isSystemItem(const LocalObjectEntity& item)
{
    return item.name().startsWith(QLatin1Char('.')) || item.name().toLower() == QLatin1String("thumbs.db");
}

int itemCount(const LocalObjectList& items)
{
    int count = 0;
    for (const LocalObjectEntity& item : items)
        count += item.isFolder() && item.children() ? itemCount(*item.children()) : 1;
    return count;
}

// The items as nodes of the project folder below `folder`; their files are listed for copying
// in the order of the tree.
LocalObjectList placedUnder(const LocalObjectList& items, const QString& folder, QList<Copy>& copies)
{
    LocalObjectList placed;
    for (const LocalObjectEntity& item : items) {
        if (isSystemItem(item))
            continue;
        if (!core::LocalStorageService::isSafeFolderName(item.name())) {
            qCWarning(lcImport).noquote() << "Import skips an item whose name is not a plain file name:" << item.name();
            continue;
        }
        const QString path = QDir(folder).filePath(item.name());
        std::optional<LocalObjectList> children;
        if (item.isFolder() && item.children())
            children = placedUnder(*item.children(), path, copies);
        else if (!item.isFolder())
            copies.append(Copy{item.localFilePath(), path});
        placed.append(LocalObjectEntity(item.id(), item.name(), item.size(), item.type(), std::move(children), path,
            item.createdAt(), item.updatedAt()));
    }
    return placed;
}

// The same nodes with each file at the path and under the name its copy took, in the order of
// the tree; a file whose copy failed is left out.
LocalObjectList relocated(
    const LocalObjectList& nodes, const std::vector<std::optional<QString>>& copied, size_t& next)
{
    LocalObjectList moved;
    for (const LocalObjectEntity& node : nodes) {
        if (node.isFolder()) {
            std::optional<LocalObjectList> children;
            if (node.children())
                children = relocated(*node.children(), copied, next);
            moved.append(LocalObjectEntity(node.id(), node.name(), node.size(), node.type(), std::move(children),
                node.localFilePath(), node.createdAt(), node.updatedAt()));
            continue;
        }
        const std::optional<QString>& copy = copied.at(next++);
        if (!copy)
            continue;
        moved.append(LocalObjectEntity(node.id(), QFileInfo(*copy).fileName(), node.size(), node.type(), std::nullopt,
            *copy, node.createdAt(), node.updatedAt()));
    }
    return moved;
}

// Files that could not be read or copied are named in full in the logs; the user learns how
// many, and the names of the first few.
void tellLeftOut(const QStringList& names)
{
    constexpr qsizetype kNamed = 3;
    if (names.isEmpty())
        return;
    QString named = names.first(std::min(kNamed, names.size())).join(QStringLiteral(", "));
    if (names.size() > kNamed)
        named += QStringLiteral(" and %1 more").arg(names.size() - kNamed);
    core::AppFunctions::showToast(QStringLiteral("%1 item(s) could not be read or copied and were not imported: %2.")
                                      .arg(names.size())
                                      .arg(named));
}

// The folder lies in the project folder, judged by its text: it may not exist on disk yet.
bool isWithin(const QString& projectFolder, const QString& folder)
{
    const QString root = QDir::cleanPath(projectFolder);
    const QString target = QDir::cleanPath(folder);
    return target == root || target.startsWith(root + QLatin1Char('/'));
}

} // namespace

QCoro::Task<void> PhotoSelectionBloc::onAddObjectsToRaw(AddObjectsToRaw event, Emitter& emit)
{
    if (!requireProject("import"))
        co_return;
    ImportRun run{takeTicket(), &emit, itemCount(event.files), 0};
    const Ticket& ticket = run.ticket;
    const LocalObjectEntity* openFolder = raw_tree::folderAt(m_project->rawFiles(), ticket.rawFolder);
    const QString folderPath = openFolder ? openFolder->localFilePath() : QString();
    publishStep(ticket, kImportingLabel, std::nullopt, emit);

    const std::optional<QString> projectFolder
        = co_await core::LocalStorageService::getLocalStorageRootPath(ticket.projectId);
    if (emit.isDone())
        co_return;
    if (!projectFolder) {
        qCWarning(lcImport).noquote() << "Import stopped: no local folder for project" << ticket.projectId;
        finish(ticket, emit);
        co_return;
    }
    const QString destination = ticket.rawFolder.isEmpty() ? *projectFolder : folderPath;
    if (!isWithin(*projectFolder, destination)) {
        qCWarning(lcImport).noquote() << "Import stopped: the open folder lies outside the project folder:" << destination;
        core::AppFunctions::showToast(QStringLiteral("This folder cannot take imports."));
        finish(ticket, emit);
        co_return;
    }

    QList<Copy> copies;
    const LocalObjectList placed = placedUnder(event.files, destination, copies);
    if (placed.isEmpty()) {
        qCInfo(lcImport) << "Import: nothing to import";
        core::AppFunctions::showToast(QStringLiteral("Nothing was imported."));
        tellLeftOut(event.unreadable);
        finish(ticket, emit);
        co_return;
    }

    const import_copies::Plan plan = co_await QtConcurrent::run(import_copies::plan, copies);
    if (emit.isDone())
        co_return;
    if (plan.error) {
        qCWarning(lcImport).noquote() << "Import stopped:" << *plan.error;
        core::AppFunctions::showToast(QStringLiteral("Import failed: ") + *plan.error);
        finish(ticket, emit);
        co_return;
    }

    core::TaskPool pool(co_await filePoolSize());
    if (emit.isDone())
        co_return;
    const std::vector<std::optional<QString>> copied = co_await runPooled<std::optional<QString>>(
        &pool, size_t(plan.copies.size()), [this, &run, &plan](size_t i) {
            const Copy& copy = plan.copies[qsizetype(i)];
            return copyForImport(&run, copy.source, copy.destination);
        });
    QStringList written;
    QStringList leftOut = event.unreadable;
    for (size_t i = 0; i < copied.size(); ++i) {
        if (copied[i])
            written.append(*copied[i]);
        else
            leftOut.append(QFileInfo(plan.copies[qsizetype(i)].source).fileName());
    }
    if (emit.isDone())
        co_return;

    size_t next = 0;
    const LocalObjectList nodes = relocated(placed, copied, next);
    if (nodes.isEmpty()) {
        core::AppFunctions::showToast(QStringLiteral("Nothing was imported."));
        tellLeftOut(leftOut);
        finish(ticket, emit);
        co_return;
    }
    const QString parentId = ticket.rawFolder.isEmpty() ? kRootId : ticket.rawFolder.last().id;
    const auto recorded = co_await m_createRawFileReferences->call(ticket.projectId, nodes, parentId);
    if (emit.isDone())
        co_return;
    if (recorded.isFailure()) {
        qCWarning(lcImport).noquote() << "Import not recorded, taking its copies back:" << recorded.failure()->message();
        core::AppFunctions::showToast(recorded.failure()->message());
        co_await QtConcurrent::run(import_copies::removeCopies, written, plan.createdFolders);
        if (!emit.isDone())
            finish(ticket, emit);
        co_return;
    }

    if (serves(ticket)) {
        // The document puts them at the top level when the folder has gone meanwhile; so does the view.
        const LocalObjectList& tree = m_project->rawFiles();
        const FolderPath target
            = raw_tree::resolvedDepth(tree, ticket.rawFolder) == ticket.rawFolder.size() ? ticket.rawFolder : FolderPath();
        editRawFolder(target, [&nodes](LocalObjectList entries) {
            QSet<QString> present;
            for (const LocalObjectEntity& entry : entries)
                present.insert(entry.id());
            // A load that read the document after the record already holds them.
            for (const LocalObjectEntity& node : nodes) {
                if (!present.contains(node.id()))
                    entries.append(node);
            }
            return entries;
        });
    }
    tellLeftOut(leftOut);
    finish(ticket, emit);
}

QCoro::Task<std::optional<QString>> PhotoSelectionBloc::copyForImport(
    ImportRun* run, QString source, QString destination)
{
    std::optional<QString> written;
    try {
        written = co_await QtConcurrent::run(import_copies::copyKeepingExisting, source, destination);
    } catch (const std::exception& error) {
        qCWarning(lcImport).noquote() << "Failed to copy file " + destination + ": " + QString::fromUtf8(error.what());
    }
    ++run->processed;
    if (!run->emit->isDone())
        publishStep(run->ticket, kImportingLabel, run->total > 0 ? double(run->processed) / run->total : 0.0, *run->emit);
    co_return written;
}

} // namespace kv::photo_selection
