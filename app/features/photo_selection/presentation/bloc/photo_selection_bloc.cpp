/*
 * Keeps the open project and its trees, and answers events by changing that state and publishing a
 * fresh snapshot from currentData. An empty m_project means nothing is open, and the handlers here
 * other than onStarted check for that first. An operation that waits, such as the export, takes a
 * ticket and compares it with the open project when it resumes, since another load may have run in
 * between. The picked tree is derived from the project's raw and remote files, so it must be
 * rebuilt when either changes. Folder paths are trimmed to what the trees still hold before a
 * snapshot is built.
 */
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"

#include "core/logging/log_categories.h"
#include "core/services/local_storage_service.h"
#include "core/utils/app_functions.h"
#include "features/photo_selection/domain/services/app_functions.h"
#include "features/photo_selection/presentation/bloc/export_run.h"
#include "features/photo_selection/presentation/bloc/sync/sync_limits.h"

#include <algorithm>
#include <stdexcept>

namespace kv::photo_selection {
namespace {

LocalObjectEntity rootNode(const QString& localFolder)
{
    const core::DateTime now = core::DateTime::now();
    return LocalObjectEntity(PhotoSelectionBloc::kRootId, PhotoSelectionBloc::kRootId, 0, QString(), LocalObjectList(),
        localFolder, now, now);
}

// The folder the path names, as a node; the root (with the given entries) for an empty path.
std::optional<LocalObjectEntity> folderNode(
    const LocalObjectEntity& root, const LocalObjectList& entries, const FolderPath& path)
{
    if (path.isEmpty()) {
        // The entries go into a copy, so the stored root keeps its own empty child list.
        LocalObjectEntity node = root;
        node.children() = entries;
        return node;
    }
    const LocalObjectEntity* folder = raw_tree::folderAt(entries, path);
    return folder ? std::optional<LocalObjectEntity>(*folder) : std::nullopt;
}

// Opens the one folder with that id among the entries; false when there is none (or two).
bool openFolder(FolderPath& path, const LocalObjectList& entries, const QString& folderId)
{
    const qsizetype index = raw_tree::indexOf(entries, folderId);
    // A duplicated id could open the wrong folder, so it is refused like a missing one or a plain
    // file, and the path stays as it was.
    if (index < 0 || raw_tree::countOf(entries, folderId) != 1 || !entries[index].isFolder())
        return false;
    path.append(FolderStep{folderId, index});
    return true;
}

} // namespace

// m_clock is declared before m_remoteLookup and so copies the clock before the parameter is moved
// from; the header must keep that order.
PhotoSelectionBloc::PhotoSelectionBloc(std::shared_ptr<CreateRawFileReferencesUsecase> createRawFileReferences,
    std::shared_ptr<DeleteRawFileReferencesUsecase> deleteRawFileReferences,
    std::shared_ptr<GetPhotoSelectionProjectUsecase> getPhotoSelectionProject,
    std::shared_ptr<UploadRawFileUsecase> uploadRawFile, std::shared_ptr<CreateRemoteFilesUsecase> createRemoteFiles,
    std::shared_ptr<DeleteRemoteFilesUsecase> deleteRemoteFiles, RemoteLookupCache::Clock clock, core::Sleep sleep)
    : Bloc(PhotoSelectionState{PhotoSelectionInitial{}})
    , m_createRawFileReferences(std::move(createRawFileReferences))
    , m_deleteRawFileReferences(std::move(deleteRawFileReferences))
    , m_getPhotoSelectionProject(std::move(getPhotoSelectionProject))
    , m_uploadRawFile(std::move(uploadRawFile))
    , m_createRemoteFiles(std::move(createRemoteFiles))
    , m_deleteRemoteFiles(std::move(deleteRemoteFiles))
    , m_clock(clock)
    , m_sleep(std::move(sleep))
    , m_remoteLookup(std::move(clock))
{
    m_upserts = new UpsertQueue(
        [write = m_createRemoteFiles](QString projectId, RemoteObjectList nodes) {
            return write->call(std::move(projectId), std::move(nodes));
        },
        effectiveBatchSize, m_sleep, this);
    connect(m_upserts, &UpsertQueue::batchFailed, this,
        [this](const QString& projectId, const RemoteObjectList& nodes, const QString&) {
            forgetUnsavedNodes(projectId, nodes);
        });
    on(&PhotoSelectionBloc::onStarted);
    on(&PhotoSelectionBloc::onSetIsDropZoneEntered);
    on(&PhotoSelectionBloc::onAddObjectsToRaw);
    on(&PhotoSelectionBloc::onRemoveFilesFromRaw);
    on(&PhotoSelectionBloc::onSelectRawFiles);
    on(&PhotoSelectionBloc::onOpenRawFolder);
    on(&PhotoSelectionBloc::onOpenCpFolder);
    on(&PhotoSelectionBloc::onBackToParentRawFolder);
    on(&PhotoSelectionBloc::onBackToParentCpFolder);
    on(&PhotoSelectionBloc::onAddToSelectedRawFiles);
    on(&PhotoSelectionBloc::onSetExportPath);
    on(&PhotoSelectionBloc::onExport);
    on(&PhotoSelectionBloc::onExportAgain);
    on(&PhotoSelectionBloc::onUnSyncAllFiles);
    on(&PhotoSelectionBloc::onUnSyncSelectedFiles);
    on(&PhotoSelectionBloc::onSyncAllFiles);
    on(&PhotoSelectionBloc::onSyncSelectedFiles);
}

QCoro::Task<void> PhotoSelectionBloc::onStarted(Started event, Emitter& emit)
{
    // Advancing the generation makes the guards of earlier loads stale, so their answers are
    // dropped after either wait below.
    const core::AsyncGuard load(this, m_loads.advanced());
    // Dropped before the first wait, so events that arrive during the load find no project and are
    // refused by requireProject.
    m_project.reset();
    m_selectedFileIds.clear();
    m_rawFolder.clear();
    m_cpFolder.clear();
    m_pickedTree.clear();
    m_busy.clear();
    m_remoteLookup.invalidate();
    m_syncedMarks = SyncedMarks(); // holds no tree of the project let go
    emit(PhotoSelectionLoadInProgress{});

    auto result = co_await m_getPhotoSelectionProject->call(event.projectId);
    if (emit.isDone() || !load.stillCurrent())
        co_return;
    if (result.isFailure()) {
        qCWarning(lcSelection).noquote() << QStringLiteral("Failed to get photo selection project(%1): %2")
                                    .arg(event.projectId, result.failure()->message());
        emit(PhotoSelectionFailed{result.failure()});
        co_return;
    }
    const std::optional<QString> localFolder = co_await core::LocalStorageService::getLocalStorageRootPath(event.projectId);
    if (emit.isDone() || !load.stillCurrent())
        co_return;

    // Set only after both waits, and before the two calls below: the picked tree is built from the
    // project and currentData dereferences it.
    m_project = std::move(result).value();
    m_rawRoot = rootNode(localFolder.value_or(QString()));
    m_cpRoot = m_rawRoot;
    rebuildPickedTree();
    emit(currentData());
}

QCoro::Task<void> PhotoSelectionBloc::onSetIsDropZoneEntered(SetIsDropZoneEntered event, Emitter& emit)
{
    if (!requireProject("show the drop zone"))
        co_return;
    PhotoSelectionData state = currentData();
    state.isDropZoneEntered = event.isDropzoneEntered;
    emit(std::move(state));
}

QCoro::Task<void> PhotoSelectionBloc::onSelectRawFiles(SelectRawFiles event, Emitter& emit)
{
    if (!requireProject("select files") || event.fileIds == m_selectedFileIds)
        co_return;
    m_selectedFileIds = event.fileIds;
    emit(currentData());
}

QCoro::Task<void> PhotoSelectionBloc::onAddToSelectedRawFiles(AddToSelectedRawFiles event, Emitter& emit)
{
    if (!requireProject("add to the selection"))
        co_return;
    m_selectedFileIds.append(event.fileIds);
    qCDebug(lcSelection).noquote() << "selected:" << m_selectedFileIds.join(QStringLiteral(", "));
    emit(PhotoSelectionLoadInProgress{});
    emit(currentData());
}

QCoro::Task<void> PhotoSelectionBloc::onOpenRawFolder(OpenRawFolder event, Emitter& emit)
{
    if (!requireProject("open a folder"))
        co_return;
    // The path is first cut to what still exists, so the id is looked up in the folder really open
    // and the new step's index fits that list.
    trimFolderPaths();
    if (!openFolder(m_rawFolder, rawEntries(m_rawFolder), event.folderId))
        co_return;
    // The selection does not carry over to another raw folder; moving through the picked tree
    // leaves it alone.
    m_selectedFileIds.clear();
    emit(currentData());
}

QCoro::Task<void> PhotoSelectionBloc::onOpenCpFolder(OpenCpFolder event, Emitter& emit)
{
    if (!requireProject("open a picked folder"))
        co_return;
    trimFolderPaths();
    if (!openFolder(m_cpFolder, raw_tree::entriesAt(m_pickedTree, m_cpFolder), event.folderId))
        co_return;
    emit(currentData());
}

QCoro::Task<void> PhotoSelectionBloc::onBackToParentRawFolder(BackToParentRawFolder, Emitter& emit)
{
    if (!requireProject("go back") || m_rawFolder.isEmpty())
        co_return;
    m_rawFolder.removeLast();
    m_selectedFileIds.clear();
    emit(currentData());
}

QCoro::Task<void> PhotoSelectionBloc::onBackToParentCpFolder(BackToParentCpFolder, Emitter& emit)
{
    if (!requireProject("go back") || m_cpFolder.isEmpty())
        co_return;
    m_cpFolder.removeLast();
    emit(currentData());
}

QCoro::Task<void> PhotoSelectionBloc::onSetExportPath(SetExportPath event, Emitter& emit)
{
    if (!requireProject("set the export folder"))
        co_return;
    m_project = m_project->copyWith(event.path);
    emit(currentData());
}

QCoro::Task<void> PhotoSelectionBloc::onExport(ExportPickedFiles, Emitter& emit)
{
    if (!requireProject("export"))
        co_return;
    // One flag covers the whole container, so an export begun for another project also blocks this
    // one until it ends.
    if (m_exportRunning) {
        qCInfo(lcSelection) << "Export refused: another export is running";
        core::AppFunctions::showToast(QStringLiteral("An export is already running."));
        co_return;
    }
    m_exportRunning = true;
    const Ticket ticket = takeTicket();
    PhotoSelectionData running = currentData();
    running.exporting = true;
    emit(std::move(running));

    // The picked panel's tree: what the user sees picked is what the export copies.
    ExportRun* run = ExportRun::start(
        {.projectId = ticket.projectId, .destinationFolder = m_project->exportFolderPath(), .pickedTree = m_pickedTree},
        this);
    const std::optional<ExportRun::Outcome> outcome = co_await run->ended();
    if (!outcome || emit.isDone())
        co_return;
    if (outcome->kind == ExportRun::Outcome::Kind::Broken)
        throw std::runtime_error(outcome->error.toStdString());
    const CpExportResult& result = outcome->value;
    // Cleared before the check of the open project, so switching projects during the export does
    // not block the next one.
    m_exportRunning = false;
    if (result.nothingCopied) {
        core::AppFunctions::showToast(
            QStringLiteral("Export failed: none of the %1 picked photo(s) has a local copy to export.")
                .arg(result.missingLocalCopies));
    } else if (result.missingLocalCopies > 0) {
        core::AppFunctions::showToast(
            QStringLiteral("%1 picked photo(s) have no local copy and were not exported.").arg(result.missingLocalCopies));
    }
    if (!serves(ticket))
        co_return;
    // A new snapshot is taken because the selection, folders and trees may have changed during the
    // copying.
    PhotoSelectionData done = currentData();
    done.exportSuccess = result.success;
    emit(std::move(done));
}

QCoro::Task<void> PhotoSelectionBloc::onExportAgain(ExportAgain, Emitter& emit)
{
    if (!requireProject("reset the export"))
        co_return;
    // A plain snapshot carries no export result, which clears the one shown before.
    emit(currentData());
}

bool PhotoSelectionBloc::requireProject(const char* operation) const
{
    if (m_project)
        return true;
    qCInfo(lcSelection).noquote() << "Photo selection: no project is open, cannot" << operation;
    return false;
}

// Needs an open project. The paths are trimmed first because m_rawFolder is copied into the ticket
// and should name existing folders.
PhotoSelectionBloc::Ticket PhotoSelectionBloc::takeTicket()
{
    trimFolderPaths();
    const BusyOperations::Token token = m_busy.open();
    const QPointer<PhotoSelectionBloc> self(this);
    // A shared_ptr runs its deleter even for a null pointer, so the entry closes when the last
    // copy of the ticket goes, on early returns and exceptions too. The QPointer reads null once
    // the container is destroyed, and the deleter then does nothing.
    std::shared_ptr<void> release(nullptr, [self, token](void*) {
        if (self)
            self->m_busy.close(token);
    });
    return Ticket{m_project->id(), m_rawFolder, token, std::move(release)};
}

bool PhotoSelectionBloc::serves(const Ticket& ticket) const
{
    // False while a load is under way, as m_project is empty then. Only ids are compared, so an
    // operation serves its project again once that one is reopened.
    return !isClosed() && m_project && m_project->id() == ticket.projectId;
}

void PhotoSelectionBloc::publishStep(
    const Ticket& ticket, const QString& label, std::optional<double> progress, Emitter& emit)
{
    if (emit.isDone() || !serves(ticket))
        return;
    m_busy.set(ticket.busy, label);
    PhotoSelectionData state = currentData();
    // Without a progress value the state keeps its default. A value of 1.2 is shown as 1.0 and
    // -0.1 as 0.0.
    if (progress)
        state.progress = std::clamp(*progress, 0.0, 1.0);
    emit(std::move(state));
}

void PhotoSelectionBloc::finish(const Ticket& ticket, Emitter& emit)
{
    // Closed before the snapshot, so this operation no longer counts as loading in it. The
    // ticket's release closes the same token again later, so close must accept one already gone.
    m_busy.close(ticket.busy);
    if (emit.isDone() || !serves(ticket))
        return;
    emit(currentData());
}

// Needs an open project, as m_project is dereferenced unchecked. It also shortens the stored
// folder paths, so it is more than a read.
PhotoSelectionData PhotoSelectionBloc::currentData()
{
    trimFolderPaths();
    PhotoSelectionData state;
    state.project = *m_project;
    state.selectedFileIds = m_selectedFileIds;
    state.isLoading = m_busy.isBusy();
    state.loadingLabel = m_busy.label();
    // The paths were trimmed above, so a view whose folder has just been removed falls back to the
    // nearest parent that remains.
    state.rawData = folderNode(m_rawRoot, m_project->rawFiles(), m_rawFolder);
    state.cpData = folderNode(m_cpRoot, m_pickedTree, m_cpFolder);
    return state;
}

void PhotoSelectionBloc::rebuildPickedTree()
{
    // The open picked folder stays open while it is still in the tree (see trimFolderPaths).
    m_pickedTree = AppFunctions::buildSelectedLocalTree(m_project->rawFiles(), m_project->remoteFiles());
}

void PhotoSelectionBloc::trimFolderPaths()
{
    if (!m_project)
        return;
    // For a path of three folders whose second is gone, the depth is 1 and only the first step
    // stays.
    m_rawFolder.resize(raw_tree::resolvedDepth(m_project->rawFiles(), m_rawFolder));
    m_cpFolder.resize(raw_tree::resolvedDepth(m_pickedTree, m_cpFolder));
}

LocalObjectList PhotoSelectionBloc::rawEntries(const FolderPath& path) const
{
    return raw_tree::entriesAt(m_project->rawFiles(), path);
}

void PhotoSelectionBloc::editRawFolder(
    const FolderPath& path, const std::function<LocalObjectList(LocalObjectList)>& edit)
{
    // The edited tree replaces the raw files as a whole, and only then can the picked tree be
    // derived from it.
    m_project->rawFiles() = raw_tree::editedAt(m_project->rawFiles(), path, edit);
    // Files imported into a picked folder are picked with it; removed ones leave the picks.
    rebuildPickedTree();
}

} // namespace kv::photo_selection
