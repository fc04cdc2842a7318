// Removal of children of the raw folder that is open when the removal starts.
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"

#include "core/logging/log_categories.h"
#include "core/services/local_storage_service.h"
#include "core/utils/app_functions.h"
#include "core/utils/task_pool.h"
#include "features/photo_selection/presentation/bloc/pooled_run.h"
#include "features/photo_selection/presentation/bloc/removal_deletions.h"

#include <QCoroFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <vector>

namespace kv::photo_selection {

struct PhotoSelectionBloc::RemovalRun {
    Ticket ticket;
    Emitter* emit = nullptr;
    QString projectFolder;
    QSet<QString> stillUsed;
    int total = 0;
    int processed = 0;
};

namespace {

LocalObjectList without(LocalObjectList entries, const QSet<QString>& ids)
{
    entries.removeIf([&ids](const LocalObjectEntity& entry) { return ids.contains(entry.id()); });
    return entries;
}

} // namespace

QCoro::Task<void> PhotoSelectionBloc::onRemoveFilesFromRaw(RemoveFilesFromRaw event, Emitter& emit)
{
    if (!requireProject("remove files"))
        co_return;
    RemovalRun run{takeTicket(), &emit, QString(), {}, 0, 0};
    const Ticket& ticket = run.ticket;
    publishStep(ticket, kRemovingLabel, 0.0, emit);

    const QSet<QString> wanted(event.fileIds.cbegin(), event.fileIds.cend());
    LocalObjectList candidates;
    for (const LocalObjectEntity& entry : rawEntries(ticket.rawFolder)) {
        if (wanted.contains(entry.id()))
            candidates.append(entry);
    }
    if (candidates.isEmpty()) {
        finish(ticket, emit);
        co_return;
    }

    // Decided before the first wait: a file recorded as synced later does not stop this removal.
    const QSet<QString>& remoteIds = m_remoteLookup.idsOf(ticket.projectId, m_project->remoteFiles());
    LocalObjectList deletable;
    for (const LocalObjectEntity& candidate : candidates) {
        QSet<QString> ids;
        raw_tree::collectIds(candidate, ids);
        if (ids.intersects(remoteIds))
            core::AppFunctions::showToast(candidate.name() + QStringLiteral(" is already synced and cannot be deleted."));
        else
            deletable.append(candidate);
    }
    if (deletable.isEmpty()) {
        finish(ticket, emit);
        co_return;
    }
    QSet<QString> removedIds;
    for (const LocalObjectEntity& node : deletable)
        removedIds.insert(node.id());
    const LocalObjectList treeAtStart = m_project->rawFiles();

    // The document first: when it cannot change, every local copy stays.
    const auto removed = co_await m_deleteRawFileReferences->call(ticket.projectId, deletable);
    if (emit.isDone())
        co_return;
    if (removed.isFailure()) {
        qCWarning(lcSelection).noquote() << "Failed to delete raw file references in DB: " + removed.failure()->message();
        m_busy.close(ticket.busy);
        if (serves(ticket))
            emit(PhotoSelectionFailed{removed.failure()});
        co_return;
    }

    const std::optional<QString> projectFolder
        = co_await core::LocalStorageService::getLocalStorageRootPath(ticket.projectId);
    if (emit.isDone())
        co_return;
    QStringList failedDeletes;
    if (!projectFolder) {
        qCWarning(lcSelection).noquote() << "Removal keeps the local copies: no local folder for project" << ticket.projectId;
    } else {
        run.projectFolder = *projectFolder;
        const LocalObjectList& current = serves(ticket) ? m_project->rawFiles() : treeAtStart;
        raw_tree::collectLocalPaths(
            raw_tree::editedAt(current, ticket.rawFolder,
                [&removedIds](LocalObjectList entries) { return without(std::move(entries), removedIds); }),
            run.stillUsed);
        LocalObjectList leaves;
        for (const LocalObjectEntity& node : deletable)
            raw_tree::collectLeaves(node, leaves);
        run.total = int(leaves.size());

        core::TaskPool pool(co_await filePoolSize());
        if (emit.isDone())
            co_return;
        const std::vector<bool> deleted = co_await runPooled<bool>(&pool, size_t(leaves.size()),
            [this, &run, &leaves](size_t i) { return deleteForRemoval(&run, leaves[qsizetype(i)].localFilePath()); });
        for (size_t i = 0; i < deleted.size(); ++i) {
            if (!deleted[i])
                failedDeletes.append(leaves[qsizetype(i)].localFilePath());
        }
        for (const LocalObjectEntity& node : deletable) {
            if (node.isFolder())
                co_await QtConcurrent::run(removal_deletions::deleteFolder, run.projectFolder, node.localFilePath(), run.stillUsed);
        }
        if (emit.isDone())
            co_return;
    }

    if (serves(ticket)) {
        editRawFolder(ticket.rawFolder,
            [&removedIds](LocalObjectList entries) { return without(std::move(entries), removedIds); });
    }
    if (!failedDeletes.isEmpty()) {
        core::AppFunctions::showToast(QStringLiteral("Some local files could not be deleted. Check logs."));
        qCWarning(lcSelection).noquote() << "Failed local deletes: " + failedDeletes.join(QStringLiteral(", "));
    }
    finish(ticket, emit);
}

QCoro::Task<bool> PhotoSelectionBloc::deleteForRemoval(RemovalRun* run, QString path)
{
    bool deleted = false;
    try {
        deleted = co_await QtConcurrent::run(removal_deletions::deleteFile, run->projectFolder, path, run->stillUsed);
    } catch (const std::exception& error) {
        qCWarning(lcSelection).noquote() << "Failed to delete local file " + path + ": " + QString::fromUtf8(error.what());
    }
    ++run->processed;
    if (!run->emit->isDone())
        publishStep(run->ticket, kRemovingLabel, run->total > 0 ? double(run->processed) / run->total : 0.0, *run->emit);
    co_return deleted;
}

} // namespace kv::photo_selection
