// Un-sync: the uploaded copies leave file storage and the document batch by batch; the local
// copies and the raw tree stay.
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"

#include "core/logging/log_categories.h"
#include "core/utils/app_functions.h"
#include "features/photo_selection/presentation/bloc/sync/remote_tree_pruning.h"
#include "features/photo_selection/presentation/bloc/sync/sync_limits.h"

#include <QPointer>

#include <algorithm>

namespace kv::photo_selection {

// Deletes uploaded files in batches, then prunes them from the uploaded tree in memory. Both
// handlers first claim the project through m_syncRuns, which sync uses too, so a sync and an
// un-sync of one project exclude each other. They then collect the files, hand them to
// deleteRemoteInBatches and, if it returns true, prune and finish. When it returns false they
// simply return, because it has already dealt with the failure or the emitter is done.
std::shared_ptr<void> PhotoSelectionBloc::claimSyncRun(const QString& projectId)
{
    if (m_syncRuns.contains(projectId)) {
        qCInfo(lcSync).noquote() << "Photo selection: a sync of project" << projectId << "is already running";
        core::AppFunctions::showToast(QStringLiteral("A sync of this project is already running."));
        return nullptr;
    }
    m_syncRuns.insert(projectId);
    const QPointer<PhotoSelectionBloc> self(this);
    // The pointer owns nothing: this only makes it non-null, so that callers can test it.
    // Releasing the last copy runs the deleter, which frees the project id, and the QPointer skips
    // that when the container is already gone.
    return std::shared_ptr<void>(this, [self, projectId](void*) {
        if (self)
            self->m_syncRuns.remove(projectId);
    });
}

QCoro::Task<bool> PhotoSelectionBloc::deleteRemoteInBatches(Ticket ticket, RemoteObjectList files, Emitter& emit)
{
    // At least 1, as the size is a divisor below and a zero step would never advance.
    const int size = std::max(1, co_await effectiveBatchSize());
    if (emit.isDone())
        co_return false;
    const int total = int(files.size());
    // Rounds up: 25 files in tens give (25 + 9) / 10 = 3 batches.
    const int batches = (total + size - 1) / size;
    for (int k = 0; k < batches; ++k) {
        const int processed = k * size;
        publishStep(ticket, kUnsyncingLabel, double(processed) / total, emit);
        // mid stops at the end of the list, so the third batch of those 25 holds 5 files and the
        // step after it reports (20 + 5) / 25 = 1.0.
        const RemoteObjectList batch = files.mid(processed, size);
        const auto deleted = co_await m_deleteRemoteFiles->call(ticket.projectId, batch);
        if (emit.isDone())
            co_return false;
        if (deleted.isFailure()) {
            qCWarning(lcSync).noquote() << QStringLiteral("❌ Failed to delete batch %1/%2: ").arg(k + 1).arg(batches)
                                        + deleted.failure()->message();
            // The batches before this one are gone from storage and the document, so from the tree too.
            if (processed > 0) {
                // If the third batch of ten fails, processed is 20 and exactly the first 20 files
                // are pruned; the failed batch stays in the tree.
                QSet<QString> deletedIds;
                for (const RemoteObjectEntity& file : files.first(processed))
                    deletedIds.insert(file.id());
                pruneRemoteTree(ticket, deletedIds);
            }
            // The ticket is ended here, so a caller that gets false must not call finish.
            m_busy.close(ticket.busy);
            if (serves(ticket))
                emit(PhotoSelectionFailed{deleted.failure()});
            co_return false;
        }
        publishStep(ticket, kUnsyncingLabel, double(processed + batch.size()) / total, emit);
    }
    co_return true;
}

void PhotoSelectionBloc::pruneRemoteTree(const Ticket& ticket, const QSet<QString>& removedIds)
{
    if (!serves(ticket))
        return;
    // The tree changes first; the lookup and the picked tree depend on it and are renewed
    // afterwards.
    m_project->remoteFiles() = remote_tree::pruned(m_project->remoteFiles(), removedIds);
    m_remoteLookup.invalidate();
    rebuildPickedTree();
}

QCoro::Task<void> PhotoSelectionBloc::onUnSyncAllFiles(UnSyncAllFiles, Emitter& emit)
{
    if (!requireProject("unsync files"))
        co_return;
    const std::shared_ptr<void> run = claimSyncRun(m_project->id());
    if (!run)
        co_return;
    const Ticket ticket = takeTicket();
    publishStep(ticket, QStringLiteral("Preparing to unsync all files"), 0.0, emit);
    // Collected once before the first wait, so the ids pruned later are those of the files handed
    // over for deletion.
    const RemoteObjectList files = remote_tree::uploadedFiles(m_project->remoteFiles());
    if (!files.isEmpty()) {
        if (!co_await deleteRemoteInBatches(ticket, files, emit))
            co_return;
        QSet<QString> removedIds;
        for (const RemoteObjectEntity& file : files)
            removedIds.insert(file.id());
        pruneRemoteTree(ticket, removedIds);
        qCInfo(lcSync).noquote() << "✅ All remote files unsynced";
    }
    finish(ticket, emit);
}

QCoro::Task<void> PhotoSelectionBloc::onUnSyncSelectedFiles(UnSyncSelectedFiles event, Emitter& emit)
{
    if (!requireProject("unsync files"))
        co_return;
    const std::shared_ptr<void> run = claimSyncRun(m_project->id());
    if (!run)
        co_return;
    const Ticket ticket = takeTicket();
    publishStep(ticket, QStringLiteral("Preparing to unsync"), 0.0, emit);
    // Resolved through the lookup before any deletion, while the selected ids can still be found
    // in the tree.
    const RemoteObjectList files = remote_tree::selectedUploadedFiles(
        m_remoteLookup.nodesOf(ticket.projectId, m_project->remoteFiles()), event.fileIds);
    if (!files.isEmpty()) {
        if (!co_await deleteRemoteInBatches(ticket, files, emit))
            co_return;
        // A selected folder leaves the tree with everything below it.
        QSet<QString> removedIds(event.fileIds.cbegin(), event.fileIds.cend());
        for (const RemoteObjectEntity& file : files)
            removedIds.insert(file.id());
        pruneRemoteTree(ticket, removedIds);
        qCInfo(lcSync).noquote() << "✅ Selected files unsynced: " + QString::number(event.fileIds.size());
    }
    finish(ticket, emit);
}

} // namespace kv::photo_selection
