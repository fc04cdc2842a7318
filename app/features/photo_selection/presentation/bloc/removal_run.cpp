/*
 * Takes nodes out of the stored document and then deletes their local copies, files through a pool
 * and folders one after another. A refusal by the document ends the run before any file is
 * touched. After that step the outcome is Ended even when files could not be deleted; those are
 * told by a toast and the log. An empty optional from either coroutine means that the container is
 * done, and it is passed up without an outcome.
 */
#include "features/photo_selection/presentation/bloc/removal_run.h"

#include "core/logging/log_categories.h"
#include "core/services/local_storage_service.h"
#include "core/utils/app_functions.h"
#include "core/utils/task_pool.h"
#include "core/utils/worker.h"
#include "features/photo_selection/presentation/bloc/pooled_run.h"
#include "features/photo_selection/presentation/bloc/raw_tree_paths.h"
#include "features/photo_selection/presentation/bloc/removal_deletions.h"


#include <vector>

namespace kv::photo_selection {

RemovalRun::RemovalRun(Request request, QObject* owner)
    : FileRun(owner)
    , m_request(std::move(request))
{
}

QCoro::Task<std::optional<RemovalRun::Outcome>> RemovalRun::handOver()
{
    // First, because a deleted file cannot be brought back if the document then refuses to let go
    // of its node.
    const auto removed = co_await m_request.deleteRawFileReferences->call(m_request.projectId, m_request.nodes);
    if (containerDone())
        co_return std::nullopt;
    if (removed.isFailure()) {
        qCWarning(lcSelection).noquote() << "Failed to delete raw file references in DB: " + removed.failure()->message();
        co_return Outcome{.kind = Outcome::Kind::Refused, .refusal = removed.failure()};
    }

    const std::optional<QString> projectFolder
        = co_await core::LocalStorageService::getLocalStorageRootPath(m_request.projectId);
    if (containerDone())
        co_return std::nullopt;
    if (!projectFolder) {
        qCWarning(lcSelection).noquote() << "Removal keeps the local copies: no local folder for project"
                                         << m_request.projectId;
        co_return Outcome{};
    }
    const std::optional<QStringList> failedDeletes = co_await deleteLocalCopies(*projectFolder);
    // No list means the container went away; an empty list means that no file failed.
    if (!failedDeletes)
        co_return std::nullopt;
    if (!failedDeletes->isEmpty()) {
        core::AppFunctions::showToast(QStringLiteral("Some local files could not be deleted. Check logs."));
        qCWarning(lcSelection).noquote() << "Failed local deletes: " + failedDeletes->join(QStringLiteral(", "));
    }
    co_return Outcome{};
}

QCoro::Task<std::optional<QStringList>> RemovalRun::deleteLocalCopies(QString projectFolder)
{
    // Taken once, after the document has changed, so all deletions of this run are judged against
    // the same set.
    const QSet<QString> stillUsed = m_request.pathsStillUsed();
    LocalObjectList leaves;
    for (const LocalObjectEntity& node : m_request.nodes)
        raw_tree::collectLeaves(node, leaves);
    setFileCount(int(leaves.size()));

    core::TaskPool pool(co_await filePoolSize());
    if (containerDone())
        co_return std::nullopt;
    // The tasks refer to locals of this frame. That holds because runPooled returns or rethrows
    // only after each task it queued has ended.
    const std::vector<bool> deleted = co_await runPooled<bool>(&pool, size_t(leaves.size()),
        [this, &leaves, &projectFolder, &stillUsed](size_t i) {
            const QString path = leaves[qsizetype(i)].localFilePath();
            return fileStep(false, lcSelection, QStringLiteral("Failed to delete local file %1: ").arg(path),
                removal_deletions::deleteFile, projectFolder, path, stillUsed);
        });
    QStringList failed;
    for (size_t i = 0; i < deleted.size(); ++i) {
        // The answers come in the order of the leaves, so the index leads back to the path.
        if (!deleted[i])
            failed.append(leaves[qsizetype(i)].localFilePath());
    }
    // Folders go after their files, since removing a folder takes along whatever is left in it.
    // Failures here are only logged by deleteFolder and do not join the failed list.
    for (const LocalObjectEntity& node : m_request.nodes) {
        if (node.isFolder())
            co_await core::onWorker(removal_deletions::deleteFolder, projectFolder, node.localFilePath(), stillUsed);
    }
    if (containerDone())
        co_return std::nullopt;
    co_return failed;
}

} // namespace kv::photo_selection
