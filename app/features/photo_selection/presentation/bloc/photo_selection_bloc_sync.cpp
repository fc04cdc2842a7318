// Sync: each chosen raw file is compressed, uploaded and recorded inside its chain of folders,
// with a progress state after every step.
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"

#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/services/device_info.h"
#include "core/services/local_storage_service.h"
#include "core/services/performance_settings_service.h"
#include "core/utils/app_functions.h"
#include "core/utils/task_pool.h"
#include "core/utils/worker.h"
#include "features/photo_selection/presentation/bloc/pooled_run.h"
#include "features/photo_selection/presentation/bloc/sync/remote_tree_pruning.h"
#include "features/photo_selection/presentation/bloc/sync/sync_limits.h"
#include "features/photo_selection/presentation/bloc/sync/sync_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace kv::photo_selection {

struct PhotoSelectionBloc::SyncRun {
    Ticket ticket;
    Emitter* emit = nullptr;
    // The sync-all run waits before a file when too much work is active.
    bool throttled = false;
    QString projectFolder;
    core::TaskPool* compressPool = nullptr;
    core::TaskPool* uploadPool = nullptr;
    int total = 0;
    int processed = 0;
    // Files that ended with an uploaded copy, new or found; the others failed.
    int synced = 0;
    std::chrono::steady_clock::time_point started;
};

namespace {

using core::PerformanceSettingsService;

QCoro::Task<QStringList> compressReadable(QString path)
{
    sync_source::requireReadable(path);
    co_return co_await core::AppFunctions::compressFiles({path});
}

void showUploadFailed(const QString& name)
{
    core::AppFunctions::showToast(QStringLiteral("Failed to upload ") + name + QStringLiteral(": Upload failed"));
}

// A file the sync will not read stays unsynced through every run: the user has to learn of it,
// and of what mends it.
void showRefused(const QString& name, const sync_source::Refusal& refusal)
{
    if (refusal.kind == sync_source::Refusal::Kind::missing) {
        core::AppFunctions::showToast(QStringLiteral("Failed to upload ") + name
            + QStringLiteral(": the project copy is missing; import the file again"));
        return;
    }
    showUploadFailed(name);
}

// The copy and the folder its compression call made for it alone; never the project's own file.
void cleanupTempFile(QString copy)
{
    const QFileInfo info(copy);
    if (info.exists() && !QFile::remove(copy)) {
        qCWarning(lcSync).noquote() << "Could not delete the compressed copy" << copy;
        return;
    }
    QDir folder = info.dir();
    const QString name = folder.dirName();
    if (name.startsWith(QLatin1String("kavisto-compressed-")) && folder.cdUp())
        folder.rmdir(name);
}

} // namespace

QCoro::Task<void> PhotoSelectionBloc::onSyncAllFiles(SyncAllFiles, Emitter& emit)
{
    co_await runSync(std::nullopt, emit);
}

QCoro::Task<void> PhotoSelectionBloc::onSyncSelectedFiles(SyncSelectedFiles event, Emitter& emit)
{
    co_await runSync(std::move(event.fileIds), emit);
}

QCoro::Task<void> PhotoSelectionBloc::runSync(std::optional<QStringList> selection, Emitter& emit)
{
    if (!requireProject("sync files"))
        co_return;
    const std::shared_ptr<void> claim = claimSyncRun(m_project->id());
    if (!claim)
        co_return;
    const bool all = !selection;
    const char* const runName = all ? "syncAllFilesOptimized" : "syncSelectedFiles";
    SyncRun run{takeTicket(), &emit, all, {}, nullptr, nullptr, 0, 0, 0, m_clock()};
    const QString runTitle = all ? QStringLiteral("Sync All") : QStringLiteral("Sync Selected");
    bool announced = false;
    // One line at the start of a run and one at its end, whichever way it ends.
    const auto logEnd = [this, &run, &runTitle, &announced] {
        if (!announced)
            return;
        const double seconds = std::chrono::duration<double>(m_clock() - run.started).count();
        const int failed = run.total - run.synced;
        qCInfo(lcSync).noquote() << QStringLiteral("%1 %2 ended: %3 files, %4 synced, %5 failed, %6 s")
                                        .arg(failed > 0 ? QStringLiteral("⚠️") : QStringLiteral("✅"), runTitle)
                                        .arg(run.total)
                                        .arg(run.synced)
                                        .arg(failed)
                                        .arg(seconds, 0, 'f', 1);
    };
    // The trees as they are now: the run takes its files from them whatever opens meanwhile.
    const LocalObjectList raw = m_project->rawFiles();
    const RemoteObjectList remote = m_project->remoteFiles();

    try {
        const int compressLimit = co_await core::DeviceInfo::getRecommendedCompressPool();
        const int uploadLimit = co_await core::DeviceInfo::getRecommendedUploadPool();
        const int fileLimit = co_await core::DeviceInfo::getRecommendedFileProcessPool();
        if (emit.isDone())
            co_return;
        if (all) {
            co_await PerformanceSettingsService::instance().testSettings();
            if (emit.isDone())
                co_return;
        }
        m_sync.startTime = m_clock();
        m_sync.etaTotalFiles = 0;
        publishStep(run.ticket, QStringLiteral("Preparing to compress"), 0.0, emit);

        const QList<sync_tree::Leaf> leaves = all
            ? sync_tree::unsyncedLeaves(raw, sync_tree::syncedIds(remote))
            : sync_tree::selectedLeaves(raw, QSet<QString>(selection->cbegin(), selection->cend()));
        run.total = int(leaves.size());
        m_sync.etaTotalFiles = run.total;
        m_sync.totalFilesToCompress = run.total;
        m_sync.totalFilesToUpload = run.total;
        m_sync.compressedFiles = 0;
        m_sync.uploadedFiles = 0;
        m_sync.skippedFiles = 0;
        m_sync.currentFile.reset();
        qCInfo(lcSync).noquote() << QStringLiteral("🔄 %1 started: %2 files").arg(runTitle).arg(run.total);
        announced = true;
        if (leaves.isEmpty() && !all) {
            logEnd();
            finish(run.ticket, emit);
            co_return;
        }

        const std::optional<QString> projectFolder
            = co_await core::LocalStorageService::getLocalStorageRootPath(run.ticket.projectId);
        if (emit.isDone())
            co_return;
        run.projectFolder = projectFolder.value_or(QString());
        core::TaskPool compressPool(compressLimit);
        core::TaskPool uploadPool(uploadLimit);
        core::TaskPool filePool(fileLimit);
        run.compressPool = &compressPool;
        run.uploadPool = &uploadPool;
        const std::vector<std::optional<QString>> errors = co_await runPooled<std::optional<QString>>(
            &filePool, size_t(leaves.size()), [this, &run, &leaves](size_t i) { return syncFile(&run, leaves[qsizetype(i)]); });
        if (emit.isDone())
            co_return;
        const auto fatal = std::find_if(errors.cbegin(), errors.cend(), [](const auto& error) { return bool(error); });
        if (fatal != errors.cend())
            throw std::runtime_error(fatal->value().toStdString());

        co_await m_upserts->flush();
        if (emit.isDone())
            co_return;
        m_remoteLookup.invalidate();
        logEnd();
        finish(run.ticket, emit);
    } catch (...) {
        const QString message = core::errorText(std::current_exception());
        qCWarning(lcSync).noquote() << QStringLiteral("❌ %1 fatal error: ").arg(QLatin1String(runName)) + message;
        if (emit.isDone())
            co_return;
        logEnd();
        m_sync.activeCompressions = 0;
        m_sync.activeUploads = 0;
        m_sync.currentFile.reset();
        m_busy.close(run.ticket.busy);
        if (serves(run.ticket))
            emit(PhotoSelectionFailed{core::makeServerFailure(message)});
    }
}

QCoro::Task<std::optional<QString>> PhotoSelectionBloc::syncFile(SyncRun* run, sync_tree::Leaf leaf)
{
    if (run->throttled) {
        try {
            co_await throttleIfNeeded();
        } catch (...) {
            co_return core::errorText(std::current_exception());
        }
        if (run->emit->isDone())
            co_return std::nullopt;
    }
    const LocalObjectEntity& file = leaf.file;
    const QString& name = file.name();

    if (serves(run->ticket)) {
        const std::optional<RemoteObjectEntity> found = sync_tree::findRemote(m_project->remoteFiles(), file.id());
        if (found && found->status() == RemoteObjectModel::kStatusSynced && found->url()) {
            ++m_sync.skippedFiles;
            ++m_sync.compressedFiles;
            ++m_sync.uploadedFiles;
            ++run->synced;
            endFile(run);
            co_return std::nullopt;
        }
    }
    emitProgress(run, QStringLiteral("Compressing"));

    sync_source::Refusal refusal;
    const std::optional<QString> path = sync_source::projectCopy(run->projectFolder, file.localFilePath(), refusal);
    if (!path) {
        qCWarning(lcSync).noquote() << "Not syncing" << name << "-" << refusal.reason;
        showRefused(name, refusal);
        endFile(run);
        co_return std::nullopt;
    }
    const qint64 size = std::max<qint64>(QFileInfo(*path).size(), 0);

    const std::optional<QString> copy = co_await compressForSync(run, *path, name, size);
    if (run->emit->isDone())
        co_return std::nullopt;
    if (!copy) {
        endFile(run);
        co_return std::nullopt;
    }

    const QString uploading = QStringLiteral("Uploading ") + name;
    emitProgress(run, uploading);
    const std::optional<core::Result<QStringList>> uploaded = co_await uploadForSync(run, *copy, file.id(), name, size);
    // The copy goes whatever the upload's outcome, even when the container has closed meanwhile.
    // Off the UI thread: freeing a file's blocks can wait on the disk for a tenth of a second.
    if (*copy != *path)
        co_await core::onWorker(&cleanupTempFile, *copy);
    if (run->emit->isDone())
        co_return std::nullopt;
    if (!uploaded) {
        endFile(run);
        co_return std::nullopt;
    }

    if (uploaded->isFailure()) {
        qCWarning(lcSync).noquote() << "Upload of" << name << "failed:" << uploaded->failure()->message();
        showUploadFailed(name);
    } else if (uploaded->value().isEmpty() || uploaded->value().first().isEmpty()) {
        qCWarning(lcSync).noquote() << "Upload of" << name << "answered no download URL";
    } else {
        const RemoteObjectEntity node(file.id(), name, file.type(), uploaded->value().first(), file.createdAt(),
            RemoteObjectModel::kStatusUploaded, std::nullopt);
        recordSynced(run, leaf, node);
        ++run->synced;
    }
    endFile(run);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> PhotoSelectionBloc::compressForSync(
    SyncRun* run, QString path, QString name, qint64 size)
{
    ++m_sync.activeCompressions;
    std::optional<QString> copy;
    try {
        co_await monitorResources();
        if (run->emit->isDone())
            co_return std::nullopt;
        m_sync.currentFile = name;
        emitProgress(run, QStringLiteral("Compressing ") + name);
        const std::chrono::milliseconds limit = co_await calculateCompressTimeout(size);
        if (run->emit->isDone())
            co_return std::nullopt;
        const QStringList copies = co_await run->compressPool->run([path, name, limit, sleep = m_sleep] {
            return retryOperation<QStringList>(
                [path] { return compressReadable(path); }, QStringLiteral("Compression for ") + name, limit, sleep);
        });
        if (run->emit->isDone())
            co_return std::nullopt;
        ++m_sync.compressedFiles;
        copy = copies.value(0, path);
    } catch (...) {
        qCWarning(lcSync).noquote() << "Compression of" << name << "failed:" << core::errorText(std::current_exception());
    }
    if (!run->emit->isDone())
        --m_sync.activeCompressions;
    co_return copy;
}

QCoro::Task<std::optional<core::Result<QStringList>>> PhotoSelectionBloc::uploadForSync(
    SyncRun* run, QString copy, QString nodeId, QString name, qint64 size)
{
    ++m_sync.activeUploads;
    std::optional<core::Result<QStringList>> uploaded;
    try {
        co_await monitorResources();
        if (run->emit->isDone())
            co_return std::nullopt;
        emitProgress(run, QStringLiteral("Uploading ") + name);
        const std::chrono::milliseconds limit = co_await calculateUploadTimeout(size);
        if (run->emit->isDone())
            co_return std::nullopt;
        uploaded = co_await run->uploadPool->run(
            [upload = m_uploadRawFile, projectId = run->ticket.projectId, copy, nodeId, name, limit, sleep = m_sleep] {
                return retryOperation<core::Result<QStringList>>(
                    [upload, projectId, copy, nodeId] {
                        return upload->call(projectId, {RawUploadFile{copy, nodeId}});
                    },
                    QStringLiteral("Upload for ") + name, limit, sleep);
            });
        if (run->emit->isDone())
            co_return std::nullopt;
        ++m_sync.uploadedFiles;
    } catch (...) {
        qCWarning(lcSync).noquote() << "Upload of" << name << "failed:" << core::errorText(std::current_exception());
    }
    if (!run->emit->isDone())
        --m_sync.activeUploads;
    co_return uploaded;
}

QCoro::Task<void> PhotoSelectionBloc::throttleIfNeeded()
{
    auto& settings = PerformanceSettingsService::instance();
    const core::AsyncGuard guard(this);
    if (!co_await settings.getSetting<bool>(QStringLiteral("enableThrottling"), true))
        co_return;
    const int compressions = co_await settings.getSetting<int>(QStringLiteral("maxConcurrentCompressions"), 1);
    const int uploads = co_await settings.getSetting<int>(QStringLiteral("maxConcurrentUploads"), 3);
    if (!guard.stillCurrent() || (m_sync.activeCompressions <= compressions && m_sync.activeUploads <= uploads))
        co_return;
    const int delay = co_await settings.getSetting<int>(QStringLiteral("operationDelayMs"), 500);
    if (!guard.stillCurrent())
        co_return;
    qCDebug(lcSync).noquote() << QStringLiteral("Throttling: waiting %1 ms").arg(delay);
    co_await core::sleepOn(m_sleep, std::chrono::milliseconds(std::max(delay, 0)));
}

QCoro::Task<void> PhotoSelectionBloc::monitorResources()
{
    auto& settings = PerformanceSettingsService::instance();
    const core::AsyncGuard guard(this);
    const int compressions = co_await settings.getSetting<int>(QStringLiteral("maxConcurrentCompressions"), 2);
    const int uploads = co_await settings.getSetting<int>(QStringLiteral("maxConcurrentUploads"), 4);
    if (guard.stillCurrent() && (m_sync.activeCompressions > compressions || m_sync.activeUploads > uploads)) {
        qCDebug(lcSync).noquote() << QStringLiteral("High load: %1 compressions, %2 uploads active")
                                  .arg(m_sync.activeCompressions)
                                  .arg(m_sync.activeUploads);
    }
}

void PhotoSelectionBloc::recordSynced(SyncRun* run, const sync_tree::Leaf& leaf, const RemoteObjectEntity& node)
{
    m_upserts->enqueue(run->ticket.projectId, sync_tree::chainFor(leaf.ancestors, node));
    if (!serves(run->ticket))
        return;
    m_project->remoteFiles() = sync_tree::withFileInFolder(m_project->remoteFiles(), node, leaf.ancestors);
    m_remoteLookup.invalidate();
    if (run->emit->isDone())
        return;
    PhotoSelectionData state = currentData();
    state.progress = run->total >= 1 ? std::clamp(double(run->processed) / run->total, 0.0, 1.0) : 0.0;
    (*run->emit)(std::move(state));
}

void PhotoSelectionBloc::emitProgress(SyncRun* run, const QString& stage)
{
    if (run->emit->isDone() || !serves(run->ticket))
        return;
    const bool working = m_sync.activeCompressions > 0 || m_sync.activeUploads > 0;
    m_busy.set(run->ticket.busy, working ? kSyncingLabel : stage);
    PhotoSelectionData state = currentData();
    state.progress = run->total >= 1 ? std::clamp(double(run->processed) / run->total, 0.0, 1.0) : 0.0;
    if (m_sync.startTime) {
        const auto elapsed
            = std::chrono::duration_cast<std::chrono::milliseconds>(m_clock() - *m_sync.startTime).count();
        state.estimatedTimeRemaining = timeRemainingText(elapsed, run->processed, m_sync.etaTotalFiles);
    }
    state.totalFilesToCompress = m_sync.totalFilesToCompress;
    state.compressedFiles = m_sync.compressedFiles;
    state.totalFilesToUpload = m_sync.totalFilesToUpload;
    state.uploadedFiles = m_sync.uploadedFiles;
    state.skippedFiles = m_sync.skippedFiles;
    state.currentFileBeingProcessed = m_sync.currentFile;
    (*run->emit)(std::move(state));
}

void PhotoSelectionBloc::endFile(SyncRun* run)
{
    ++run->processed;
    emitProgress(run, m_busy.label().value_or(QStringLiteral("Processing")));
}

void PhotoSelectionBloc::forgetUnsavedNodes(const QString& projectId, const RemoteObjectList& nodes)
{
    QSet<QString> ids;
    for (const RemoteObjectEntity& file : remote_tree::uploadedFiles(nodes))
        ids.insert(file.id());
    qCWarning(lcSync).noquote() << QStringLiteral("%1 synced files of project %2 were not saved; shown as not synced")
                                .arg(ids.size())
                                .arg(projectId);
    if (m_project && m_project->id() == projectId) {
        m_project->remoteFiles() = remote_tree::pruned(m_project->remoteFiles(), ids);
        m_remoteLookup.invalidate();
        rebuildPickedTree();
    }
    core::AppFunctions::showToast(
        QStringLiteral("%1 synced photo(s) could not be saved to the project and show as not synced. Sync them again.")
            .arg(ids.size()));
}

} // namespace kv::photo_selection
