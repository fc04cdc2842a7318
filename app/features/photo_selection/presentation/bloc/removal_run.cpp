#include "features/photo_selection/presentation/bloc/removal_run.h"

#include "core/logging/log_categories.h"
#include "core/services/local_storage_service.h"
#include "core/utils/app_functions.h"
#include "core/utils/task_pool.h"
#include "features/photo_selection/presentation/bloc/pooled_run.h"
#include "features/photo_selection/presentation/bloc/raw_tree_paths.h"
#include "features/photo_selection/presentation/bloc/removal_deletions.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <vector>

namespace kv::photo_selection {

RemovalRun::RemovalRun(Request request, QObject* owner)
    : ReportingRun(owner)
    , m_request(std::move(request))
    , m_container(owner)
{
}

RemovalRun::Outcome RemovalRun::outcomeOfError(const std::exception_ptr& error)
{
    return Outcome{.kind = Outcome::Kind::Broken, .error = core::errorText(error), .failure = error};
}

QCoro::Task<std::optional<RemovalRun::Outcome>> RemovalRun::handOver()
{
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
    m_projectFolder = projectFolder;
    m_stillUsed = m_request.pathsStillUsed();
    LocalObjectList leaves;
    for (const LocalObjectEntity& node : m_request.nodes)
        raw_tree::collectLeaves(node, leaves);
    m_total = int(leaves.size());

    core::TaskPool pool(co_await filePoolSize());
    if (containerDone())
        co_return std::nullopt;
    const std::vector<bool> deleted = co_await runPooled<bool>(&pool, size_t(leaves.size()),
        [this, &leaves](size_t i) { return deleteOne(leaves[qsizetype(i)].localFilePath()); });
    QStringList failed;
    for (size_t i = 0; i < deleted.size(); ++i) {
        if (!deleted[i])
            failed.append(leaves[qsizetype(i)].localFilePath());
    }
    for (const LocalObjectEntity& node : m_request.nodes) {
        if (node.isFolder())
            co_await QtConcurrent::run(removal_deletions::deleteFolder, m_projectFolder, node.localFilePath(), m_stillUsed);
    }
    if (containerDone())
        co_return std::nullopt;
    co_return failed;
}

QCoro::Task<bool> RemovalRun::deleteOne(QString path)
{
    bool deleted = false;
    try {
        deleted = co_await QtConcurrent::run(removal_deletions::deleteFile, m_projectFolder, path, m_stillUsed);
    } catch (const std::exception& error) {
        qCWarning(lcSelection).noquote() << "Failed to delete local file " + path + ": " + QString::fromUtf8(error.what());
    }
    ++m_processed;
    if (!containerDone())
        Q_EMIT progressed({.current = m_processed, .total = m_total});
    co_return deleted;
}

} // namespace kv::photo_selection
