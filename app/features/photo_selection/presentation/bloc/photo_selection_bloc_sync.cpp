// Sync: the container starts a SyncRun over the chosen raw files, shows its steps with the
// shared counters, and puts each synced file into its uploaded tree.
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"

#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/services/device_info.h"
#include "core/services/performance_settings_service.h"
#include "core/utils/app_functions.h"
#include "features/photo_selection/presentation/bloc/sync/remote_tree_pruning.h"
#include "features/photo_selection/presentation/bloc/sync/sync_limits.h"
#include "features/photo_selection/presentation/bloc/sync_run.h"

#include <algorithm>
#include <stdexcept>

namespace kv::photo_selection {
namespace {

// Runs one sync per project at a time, from claiming the project to the closing log line. runSync
// copies both trees, has syncRequest gather limits and callbacks, fills in the leaves and awaits
// the SyncRun. Meanwhile the run's signals come back through followSync: steps update label,
// counters and time estimate, and each synced file is queued for saving and placed in the open
// project's tree. The counters in m_sync are shared with the run, so they are reset before it
// starts. Errors end in failSync, and files that could not be saved are taken out of the tree
// again.
double fractionOf(const core::RunProgress& progress)
{
    // A total of 0 gives 0.0 instead of a division by zero; 3 of 4 gives 0.75, and 5 of 4 is held
    // at 1.0.
    return progress.total >= 1 ? std::clamp(double(progress.current) / progress.total, 0.0, 1.0) : 0.0;
}

// One line at the start of a run and one at its end, whichever way it ends.
class SyncReport {
public:
    SyncReport(QString title, RemoteLookupCache::Clock clock)
        : m_title(std::move(title))
        , m_clock(std::move(clock))
        , m_started(m_clock())
    {}

    void started(int total)
    {
        m_total = total;
        m_announced = true;
        qCInfo(lcSync).noquote() << QStringLiteral("🔄 %1 started: %2 files").arg(m_title).arg(total);
    }

    void ended(int synced) const
    {
        // A run that stops while its request is still being prepared has logged no start, so it
        // logs no end either.
        if (!m_announced)
            return;
        const double seconds = std::chrono::duration<double>(m_clock() - m_started).count();
        // Whatever was not synced counts as failed: 10 files with 7 synced log 3 failed and the
        // warning sign.
        const int failed = m_total - synced;
        qCInfo(lcSync).noquote() << QStringLiteral("%1 %2 ended: %3 files, %4 synced, %5 failed, %6 s")
                                        .arg(failed > 0 ? QStringLiteral("⚠️") : QStringLiteral("✅"), m_title)
                                        .arg(m_total)
                                        .arg(synced)
                                        .arg(failed)
                                        .arg(seconds, 0, 'f', 1);
    }

private:
    QString m_title;
    RemoteLookupCache::Clock m_clock;
    // Must stay declared after m_clock: members are initialised in declaration order, and this one
    // calls m_clock. Time therefore counts from construction, preparation included.
    std::chrono::steady_clock::time_point m_started;
    int m_total = 0;
    bool m_announced = false;
};

} // namespace

QCoro::Task<void> PhotoSelectionBloc::onSyncAllFiles(SyncAllFiles, Emitter& emit)
{
    // No selection means all files; an empty list would mean a selection of none.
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
    // Held in the coroutine frame, so the project is released on every way out, exceptions
    // included.
    const std::shared_ptr<void> claim = claimSyncRun(m_project->id());
    if (!claim)
        co_return;
    const bool all = !selection;
    const Ticket ticket = takeTicket();
    SyncReport report(all ? QStringLiteral("Sync All") : QStringLiteral("Sync Selected"), m_clock);
    // Declared outside the try block so that the handler below can still report how many files
    // were done.
    int synced = 0;
    // The trees as they are now: the run takes its files from them whatever opens meanwhile.
    const LocalObjectList raw = m_project->rawFiles();
    const RemoteObjectList remote = m_project->remoteFiles();
    try {
        std::optional<SyncRun::Request> request = co_await syncRequest(ticket, all, emit);
        if (!request)
            co_return;
        // Sync all leaves out what the copied uploaded tree already holds; a selection is resolved
        // from the raw tree alone.
        request->leaves = all
            ? sync_tree::unsyncedLeaves(raw, sync_tree::syncedIds(remote))
            : sync_tree::selectedLeaves(raw, QSet<QString>(selection->cbegin(), selection->cend()));
        const int total = int(request->leaves.size());
        resetSyncCounters(total);
        report.started(total);
        // Sync all starts a run even with no leaves, while a selection that yields none goes
        // straight to the report.
        if (total > 0 || all) {
            SyncRun* run = SyncRun::start(std::move(*request), this);
            followSync(run, ticket, emit);
            const std::optional<SyncRun::Outcome> outcome = co_await run->ended();
            if (!outcome || emit.isDone())
                co_return;
            // Taken before the throw, so a run that breaks after 4 of 10 files is still reported
            // with 4 synced.
            synced = outcome->value;
            if (outcome->kind == SyncRun::Outcome::Kind::Broken)
                throw std::runtime_error(outcome->error.toStdString());
            // recordSynced only queues the saves; waiting here keeps the sync from being shown as
            // finished while some are still pending.
            co_await m_upserts->flush();
            if (emit.isDone())
                co_return;
            m_remoteLookup.invalidate();
        }
        report.ended(synced);
        finish(ticket, emit);
    } catch (...) {
        // co_await is not allowed inside a catch handler, so all work here has to be synchronous.
        const QString message = core::errorText(std::current_exception());
        // The message is appended after arg has run, so a percent sign in the error text is not
        // taken for a placeholder.
        qCWarning(lcSync).noquote() << QStringLiteral("❌ %1 fatal error: ")
                                           .arg(all ? QLatin1String("syncAllFilesOptimized")
                                                    : QLatin1String("syncSelectedFiles"))
                                           + message;
        if (emit.isDone())
            co_return;
        report.ended(synced);
        failSync(ticket, message, emit);
    }
}

// Returns the request without its leaves, which runSync adds, or nothing when the emitter finished
// during one of the waits. The ticket is a reference, so the caller must keep it alive until this
// has been awaited.
QCoro::Task<std::optional<SyncRun::Request>> PhotoSelectionBloc::syncRequest(const Ticket& ticket, bool all, Emitter& emit)
{
    SyncRun::Request request{.projectId = ticket.projectId,
        .throttled = all,
        .compressLimit = co_await core::DeviceInfo::getRecommendedCompressPool(),
        .uploadLimit = co_await core::DeviceInfo::getRecommendedUploadPool(),
        .fileLimit = co_await core::DeviceInfo::getRecommendedFileProcessPool(),
        .uploadRawFile = m_uploadRawFile,
        .counters = m_sync,
        .sleep = m_sleep,
        .syncedNow = [this, ticket](const QString& fileId) { return syncedNow(ticket, fileId); }};
    if (emit.isDone())
        co_return std::nullopt;
    if (all) {
        co_await core::PerformanceSettingsService::instance().testSettings();
        if (emit.isDone())
            co_return std::nullopt;
    }
    // Set after the waits above, so the time estimate does not count them. The zero total stands
    // until resetSyncCounters puts in the real one.
    m_sync->startTime = m_clock();
    m_sync->etaTotalFiles = 0;
    publishStep(ticket, QStringLiteral("Preparing to compress"), 0.0, emit);
    co_return request;
}

// Each file counts once towards compression and once towards upload, so both totals equal the
// number of leaves. startTime, set earlier by syncRequest, and the active counts are left alone.
void PhotoSelectionBloc::resetSyncCounters(int total)
{
    m_sync->etaTotalFiles = total;
    m_sync->totalFilesToCompress = total;
    m_sync->totalFilesToUpload = total;
    m_sync->compressedFiles = 0;
    m_sync->uploadedFiles = 0;
    m_sync->skippedFiles = 0;
    m_sync->currentFile.reset();
}

void PhotoSelectionBloc::failSync(const Ticket& ticket, const QString& message, Emitter& emit)
{
    // A broken run may leave these above zero, and publishSyncStep would then go on showing the
    // syncing label.
    m_sync->activeCompressions = 0;
    m_sync->activeUploads = 0;
    m_sync->currentFile.reset();
    m_busy.close(ticket.busy);
    if (serves(ticket))
        emit(PhotoSelectionFailed{core::makeServerFailure(message)});
}

bool PhotoSelectionBloc::syncedNow(const Ticket& ticket, const QString& fileId)
{
    return serves(ticket) && m_syncedMarks.isMarkedSynced(m_project->remoteFiles(), fileId);
}

void PhotoSelectionBloc::followSync(SyncRun* run, const Ticket& ticket, Emitter& emit)
{
    // The busy entry is the handler's to drop: the steps keep no hold on it.
    const Ticket step{ticket.projectId, ticket.rawFolder, ticket.busy, nullptr};
    // Passing this as the context ends the connection when the container is destroyed.
    connect(run, &core::SelfOwnedRun::progressed, this, [this, step, &emit](const core::RunProgress& progress) {
        publishSyncStep(step, progress, emit);
    });
    connect(run, &SyncRun::fileSynced, this,
        [this, step, &emit](const sync_tree::Leaf& leaf, const RemoteObjectEntity& node, const core::RunProgress& progress) {
            recordSynced(step, leaf, node, progress, emit);
        });
}

void PhotoSelectionBloc::recordSynced(const Ticket& ticket, const sync_tree::Leaf& leaf, const RemoteObjectEntity& node,
    const core::RunProgress& progress, Emitter& emit)
{
    // Queued before the check of the ticket: the file is uploaded and must be saved even when its
    // project is no longer the one shown.
    m_upserts->enqueue(ticket.projectId, sync_tree::chainFor(leaf.ancestors, node));
    if (!serves(ticket))
        return;
    // A copy, since followPlacement compares the tree before the placement with the one after it.
    const RemoteObjectList before = m_project->remoteFiles();
    const sync_tree::FileId fileId
        = m_syncedMarks.holds(before, node.id()) ? sync_tree::FileId::MayBeInTree : sync_tree::FileId::NotInTree;
    m_project->remoteFiles() = sync_tree::withFileInFolder(before, node, leaf.ancestors, fileId);
    m_syncedMarks.followPlacement(before, m_project->remoteFiles(), node.id());
    // Done before the emitter is checked, so the lookup never outlives the tree it was built from,
    // even when nothing more can be shown.
    m_remoteLookup.invalidate();
    if (emit.isDone())
        return;
    PhotoSelectionData state = currentData();
    state.progress = fractionOf(progress);
    emit(std::move(state));
}

void PhotoSelectionBloc::publishSyncStep(const Ticket& ticket, const core::RunProgress& progress, Emitter& emit)
{
    if (emit.isDone() || !serves(ticket))
        return;
    // A step without a stage is the end of a file: the label in force stays.
    const QString stage = progress.status.isEmpty() ? m_busy.label().value_or(QStringLiteral("Processing")) : progress.status;
    const bool working = m_sync->activeCompressions > 0 || m_sync->activeUploads > 0;
    // Stage names show only while nothing is compressing or uploading; one active file is enough
    // for the common syncing label.
    m_busy.set(ticket.busy, working ? kSyncingLabel : stage);
    PhotoSelectionData state = currentData();
    state.progress = fractionOf(progress);
    // Without a start time the estimate from the current data stays in place.
    if (m_sync->startTime) {
        const auto elapsed
            = std::chrono::duration_cast<std::chrono::milliseconds>(m_clock() - *m_sync->startTime).count();
        state.estimatedTimeRemaining = timeRemainingText(elapsed, progress.current, m_sync->etaTotalFiles);
    }
    state.totalFilesToCompress = m_sync->totalFilesToCompress;
    state.compressedFiles = m_sync->compressedFiles;
    state.totalFilesToUpload = m_sync->totalFilesToUpload;
    state.uploadedFiles = m_sync->uploadedFiles;
    state.skippedFiles = m_sync->skippedFiles;
    state.currentFileBeingProcessed = m_sync->currentFile;
    emit(std::move(state));
}

// Undoes in memory what recordSynced placed for nodes whose save failed. The log line and the
// toast come even when another project is open; the tree is touched only if it belongs to the
// given project.
void PhotoSelectionBloc::forgetUnsavedNodes(const QString& projectId, const RemoteObjectList& nodes)
{
    // A set, so a file that occurs twice among the nodes is counted once in both messages.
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
