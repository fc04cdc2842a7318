/*
 * Takes the chosen files of a project through checking, compression and upload, and announces each
 * uploaded file with the node to be saved for it. handOver sets up the pools and starts syncFile
 * for the leaves; syncFile calls the steps in order and ends early when one gives no result. A
 * file's failed compression or upload is logged and leaves the other files running. The counters
 * belong to the request and are shared with other runs, while m_ended and m_synced count this run
 * alone. After a wait the code asks containerDone before it goes on, as the owner may have closed
 * meanwhile.
 */
#include "features/photo_selection/presentation/bloc/sync_run.h"

#include "core/errors/error_text.h"
#include "core/images/image_decoding.h"
#include "core/logging/log_categories.h"
#include "core/services/local_storage_service.h"
#include "core/services/performance_settings_service.h"
#include "core/utils/app_functions.h"
#include "core/utils/task_pool.h"
#include "core/utils/temporary_folders.h"
#include "core/utils/worker.h"
#include "features/photo_selection/presentation/bloc/pooled_run.h"
#include "features/photo_selection/presentation/bloc/sync/decode_gate.h"
#include "features/photo_selection/presentation/bloc/sync/sync_limits.h"
#include "features/photo_selection/presentation/bloc/sync/sync_source.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent>

#include <algorithm>

namespace kv::photo_selection {
namespace {

using core::PerformanceSettingsService;

// The check runs again for each attempt, so a file deleted between two attempts ends the retries
// with a final error.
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
void removeCopy(QString copy)
{
    if (!core::removeCompressedCopy(copy))
        qCWarning(lcSync).noquote() << "Could not delete the compressed copy" << copy;
}

// What decoding the file holds at once; 0 when its header does not read (its compression tells why).
qint64 wholePictureBytes(QString path)
{
    try {
        return core::images::readImageHeader(path).wholePictureBytes;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

SyncRun::SyncRun(Request request, QObject* owner)
    : ReportingRun(owner)
    , m_request(std::move(request))
    , m_container(owner)
{}

QCoro::Task<std::optional<SyncRun::Outcome>> SyncRun::handOver()
{
    const std::optional<QString> projectFolder
        = co_await core::LocalStorageService::getLocalStorageRootPath(m_request.projectId);
    if (containerDone())
        co_return std::nullopt;
    // Without a folder the run still goes on: files already synced are skipped as usual, and
    // projectCopy refuses the others one by one.
    m_projectFolder = projectFolder.value_or(QString());
    core::TaskPool compressPool(m_request.compressLimit);
    core::TaskPool uploadPool(m_request.uploadLimit);
    core::TaskPool filePool(m_request.fileLimit);
    // The gate is built on the compression pool, so it is declared after it and destroyed before
    // it. The members set below only point to these locals and are valid just while this coroutine
    // runs.
    DecodeGate decodeGate(compressPool);
    m_compressPool = &compressPool;
    m_decodeGate = &decodeGate;
    m_uploadPool = &uploadPool;
    const std::vector<std::optional<QString>> errors = co_await runPooled<std::optional<QString>>(&filePool,
        size_t(m_request.leaves.size()), [this](size_t i) { return syncFile(m_request.leaves[qsizetype(i)]); });
    if (containerDone())
        co_return std::nullopt;
    // The first error in the order of the leaves is reported, not the first in time. The outcome
    // still carries the number of files synced.
    const auto fatal = std::find_if(errors.cbegin(), errors.cend(), [](const auto& error) { return bool(error); });
    if (fatal != errors.cend())
        co_return Outcome{.kind = Outcome::Kind::Broken, .value = m_synced, .error = **fatal};
    co_return Outcome{.value = m_synced};
}

QCoro::Task<std::optional<QString>> SyncRun::syncFile(sync_tree::Leaf leaf)
{
    if (containerDone())
        co_return std::nullopt;
    if (m_request.throttled) {
        try {
            co_await throttleIfNeeded();
        } catch (...) {
            // This is the only error text syncFile returns, and it makes the outcome Broken;
            // failures in compression or upload end just their own file.
            co_return core::errorText(std::current_exception());
        }
        if (containerDone())
            co_return std::nullopt;
    }
    const LocalObjectEntity& file = leaf.file;
    // Asked at the file's turn, after any throttling wait. A skipped file counts as compressed,
    // uploaded and synced, so 4 skipped and 6 uploaded files give a result of 10.
    if (m_request.syncedNow(file.id())) {
        SyncCounters& counters = *m_request.counters;
        ++counters.skippedFiles;
        ++counters.compressedFiles;
        ++counters.uploadedFiles;
        ++m_synced;
        endFile();
        co_return std::nullopt;
    }
    step(QStringLiteral("Compressing"));

    const std::optional<QString> path = readableCopy(file);
    // readableCopy has already ended the file; calling endFile here too would count it twice.
    if (!path)
        co_return std::nullopt;
    // The size of the original sets the time limit of the compression and of the upload, although
    // the upload sends the copy.
    const qint64 size = std::max<qint64>(QFileInfo(*path).size(), 0);
    const std::optional<QString> copy = co_await compress(*path, file.name(), size);
    if (containerDone())
        co_return std::nullopt;
    if (!copy) {
        endFile();
        co_return std::nullopt;
    }
    // Compression may answer with the original path. The comparison then gives false, which keeps
    // the project's own file from being deleted. `file` refers into the leaf moved here and must
    // not be read afterwards.
    co_await uploadAndRecord(std::move(leaf), *copy, *copy != *path, size);
    co_return std::nullopt;
}

std::optional<QString> SyncRun::readableCopy(const LocalObjectEntity& file)
{
    sync_source::Refusal refusal;
    const std::optional<QString> path = sync_source::projectCopy(m_projectFolder, file.localFilePath(), refusal);
    if (!path) {
        qCWarning(lcSync).noquote() << "Not syncing" << file.name() << "-" << refusal.reason;
        showRefused(file.name(), refusal);
        endFile();
    }
    return path;
}

QCoro::Task<void> SyncRun::uploadAndRecord(sync_tree::Leaf leaf, QString copy, bool ownCopy, qint64 size)
{
    const LocalObjectEntity& file = leaf.file;
    const QString& name = file.name();
    step(QStringLiteral("Uploading ") + name);
    // No value means that the upload threw on its last attempt or the container closed; a failure
    // value is an answer from the upload itself.
    const std::optional<core::Result<QStringList>> uploaded = co_await upload(copy, file.id(), name, size);
    // The copy goes whatever the upload's outcome, even when the container has closed meanwhile.
    // Off the UI thread: freeing a file's blocks can wait on the disk for a tenth of a second.
    if (ownCopy)
        co_await core::onWorker(&removeCopy, copy);
    if (containerDone())
        co_return;
    if (!uploaded) {
        endFile();
        co_return;
    }
    if (uploaded->isFailure()) {
        qCWarning(lcSync).noquote() << "Upload of" << name << "failed:" << uploaded->failure()->message();
        showUploadFailed(name);
    } else if (uploaded->value().isEmpty() || uploaded->value().first().isEmpty()) {
        qCWarning(lcSync).noquote() << "Upload of" << name << "answered no download URL";
    } else {
        // The node takes the local file's id, by which later runs recognise the file as synced.
        const RemoteObjectEntity node(file.id(), name, file.type(), uploaded->value().first(), file.createdAt(),
            RemoteObjectModel::kStatusUploaded, std::nullopt);
        // The progress sent here does not count this file yet: with 3 of 10 ended it says 3, and
        // endFile then reports 4.
        Q_EMIT fileSynced(leaf, node, progress({}));
        ++m_synced;
    }
    endFile();
}

QCoro::Task<std::optional<QString>> SyncRun::compress(QString path, QString name, qint64 size)
{
    SyncCounters& counters = *m_request.counters;
    // Raised before the first wait, so files waiting for a slot count as active. The early returns
    // below skip the matching decrement, but they happen only when the container is done.
    ++counters.activeCompressions;
    std::optional<QString> copy;
    try {
        // Read meanwhile: one more turn of the UI thread before each compression slows a long sync.
        QFuture<qint64> reading = QtConcurrent::run(&wholePictureBytes, path);
        co_await monitorResources();
        if (containerDone())
            co_return std::nullopt;
        counters.currentFile = name;
        step(QStringLiteral("Compressing ") + name);
        const std::chrono::milliseconds limit = co_await calculateCompressTimeout(size);
        if (containerDone())
            co_return std::nullopt;
        // The header was read while the settings were fetched, so often little or no waiting is
        // left here.
        const qint64 decodeBytes = co_await reading;
        if (containerDone())
            co_return std::nullopt;
        // The pass stays in scope until the end of the try block, so it is held through the
        // compression and its retries and is released when they throw.
        const DecodeGate::Pass pass = co_await m_decodeGate->enter(decodeBytes);
        if (containerDone())
            co_return std::nullopt;
        // The limit is applied inside the pool's task, so waiting for a slot does not use it up.
        // Retries and the waits between them keep the slot. The lambda copies what it needs and
        // does not capture this run.
        const QStringList copies = co_await m_compressPool->run([path, name, limit, sleep = m_request.sleep] {
            return retryOperation<QStringList>(
                [path] { return compressReadable(path); }, QStringLiteral("Compression for ") + name, limit, sleep);
        });
        if (containerDone())
            co_return std::nullopt;
        ++counters.compressedFiles;
        // An empty answer falls back to the original path, which is then uploaded as it is.
        copy = copies.value(0, path);
    } catch (...) {
        // The copy stays empty after an error, which tells syncFile to end the file without an
        // upload.
        qCWarning(lcSync).noquote() << "Compression of" << name << "failed:" << core::errorText(std::current_exception());
    }
    if (!containerDone())
        --counters.activeCompressions;
    co_return copy;
}

QCoro::Task<std::optional<core::Result<QStringList>>> SyncRun::upload(
    QString copy, QString nodeId, QString name, qint64 size)
{
    SyncCounters& counters = *m_request.counters;
    ++counters.activeUploads;
    std::optional<core::Result<QStringList>> uploaded;
    try {
        co_await monitorResources();
        if (containerDone())
            co_return std::nullopt;
        step(QStringLiteral("Uploading ") + name);
        const std::chrono::milliseconds limit = co_await calculateUploadTimeout(size);
        if (containerDone())
            co_return std::nullopt;
        // Thrown errors and time-outs are tried again here, while a failure value comes back at
        // once and is handled in uploadAndRecord. As with compression, the limit starts inside the
        // pool's task.
        uploaded = co_await m_uploadPool->run(
            [usecase = m_request.uploadRawFile, projectId = m_request.projectId, copy, nodeId, name, limit,
                sleep = m_request.sleep] {
                return retryOperation<core::Result<QStringList>>(
                    [usecase, projectId, copy, nodeId] {
                        return usecase->call(projectId, {RawUploadFile{copy, nodeId}});
                    },
                    QStringLiteral("Upload for ") + name, limit, sleep);
            });
        if (containerDone())
            co_return std::nullopt;
        ++counters.uploadedFiles;
    } catch (...) {
        qCWarning(lcSync).noquote() << "Upload of" << name << "failed:" << core::errorText(std::current_exception());
    }
    if (!containerDone())
        --counters.activeUploads;
    co_return uploaded;
}

// Delays a file once and does not wait for the load to fall; the pools do the real limiting. With
// the defaults of 1 and 3, two active compressions or four active uploads cost the next file 500
// ms.
QCoro::Task<void> SyncRun::throttleIfNeeded()
{
    auto& settings = PerformanceSettingsService::instance();
    if (!co_await settings.getSetting<bool>(QStringLiteral("enableThrottling"), true))
        co_return;
    const int compressions = co_await settings.getSetting<int>(QStringLiteral("maxConcurrentCompressions"), 1);
    const int uploads = co_await settings.getSetting<int>(QStringLiteral("maxConcurrentUploads"), 3);
    const SyncCounters& counters = *m_request.counters;
    // The counters are compared after the settings have arrived, so the decision rests on the
    // present load.
    if (containerDone() || (counters.activeCompressions <= compressions && counters.activeUploads <= uploads))
        co_return;
    const int delay = co_await settings.getSetting<int>(QStringLiteral("operationDelayMs"), 500);
    if (containerDone())
        co_return;
    qCDebug(lcSync).noquote() << QStringLiteral("Throttling: waiting %1 ms").arg(delay);
    // A negative setting is treated as no delay.
    co_await core::sleepOn(m_request.sleep, std::chrono::milliseconds(std::max(delay, 0)));
}

// Only writes a debug line and holds nothing back. The calling file has already raised its
// counter, so with the default of 2 the line appears when it is the third active compression.
QCoro::Task<void> SyncRun::monitorResources()
{
    auto& settings = PerformanceSettingsService::instance();
    const int compressions = co_await settings.getSetting<int>(QStringLiteral("maxConcurrentCompressions"), 2);
    const int uploads = co_await settings.getSetting<int>(QStringLiteral("maxConcurrentUploads"), 4);
    const SyncCounters& counters = *m_request.counters;
    if (!containerDone() && (counters.activeCompressions > compressions || counters.activeUploads > uploads)) {
        qCDebug(lcSync).noquote() << QStringLiteral("High load: %1 compressions, %2 uploads active")
                                  .arg(counters.activeCompressions)
                                  .arg(counters.activeUploads);
    }
}

// `current` counts files that have ended in whatever way, skipped and failed ones included, so it
// can reach the total when fewer were synced.
core::RunProgress SyncRun::progress(const QString& stage) const
{
    return {.current = m_ended, .total = int(m_request.leaves.size()), .status = stage};
}

void SyncRun::step(const QString& stage)
{
    if (!containerDone())
        Q_EMIT progressed(progress(stage));
}

// Call it once for a file that is skipped, refused, failed or uploaded: a missing call leaves the
// progress short of the total, a second one pushes it past.
void SyncRun::endFile()
{
    ++m_ended;
    step();
}

} // namespace kv::photo_selection
