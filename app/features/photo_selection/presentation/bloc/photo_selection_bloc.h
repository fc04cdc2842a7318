// The photo selection of the open project: loading it, the two folder views, the selection,
// import into the raw tree, removal from it, sync and un-sync of the uploaded copies and export
// of the client's picks.
//
// - One container serves every project opened during the run. `started` forgets the open
//   project at once; the load that started last is the one that ends up open, and a late
//   answer of an earlier load is dropped.
// - Long operations (import, removal, sync, un-sync, export) work on the project that was open when they
//   started, and import and removal on the raw folder that was open then. They publish and
//   change the in-memory trees only while that project is the open one; the document is
//   changed in any case.
// - Import, removal, sync and export are runs beside the container (ImportRun, RemovalRun,
//   SyncRun, ExportRun): the handler starts one, shows its progress and awaits its end, then
//   applies it.
// - The busy flag is the set of running operations; each clears its own entry on every way
//   out, and a new load clears them all.
// - Published data states are snapshots sharing their trees with the container.
#pragma once

#include "core/bloc/bloc.h"
#include "core/utils/self_owned_run.h"
#include "core/utils/timeout.h"
#include "features/photo_selection/domain/usecases/create_raw_file_references_usecase.h"
#include "features/photo_selection/domain/usecases/create_remote_files_usecase.h"
#include "features/photo_selection/domain/usecases/delete_raw_file_references_usecase.h"
#include "features/photo_selection/domain/usecases/delete_remote_files_usecase.h"
#include "features/photo_selection/domain/usecases/get_photo_selection_project_usecase.h"
#include "features/photo_selection/domain/usecases/upload_raw_file_usecase.h"
#include "features/photo_selection/presentation/bloc/busy_operations.h"
#include "features/photo_selection/presentation/bloc/photo_selection_event.h"
#include "features/photo_selection/presentation/bloc/photo_selection_state.h"
#include "features/photo_selection/presentation/bloc/raw_tree_paths.h"
#include "features/photo_selection/presentation/bloc/remote_lookup_cache.h"
#include "features/photo_selection/presentation/bloc/sync/sync_tree.h"
#include "features/photo_selection/presentation/bloc/sync/synced_marks.h"
#include "features/photo_selection/presentation/bloc/sync/upsert_queue.h"
#include "features/photo_selection/presentation/bloc/sync_run.h"

#include <QSet>

#include <chrono>
#include <memory>
#include <optional>

namespace kv::photo_selection {

class PhotoSelectionBloc : public core::Bloc<PhotoSelectionEvent, PhotoSelectionState> {
    Q_OBJECT
public:
    PhotoSelectionBloc(std::shared_ptr<CreateRawFileReferencesUsecase> createRawFileReferences,
        std::shared_ptr<DeleteRawFileReferencesUsecase> deleteRawFileReferences,
        std::shared_ptr<GetPhotoSelectionProjectUsecase> getPhotoSelectionProject,
        std::shared_ptr<UploadRawFileUsecase> uploadRawFile, std::shared_ptr<CreateRemoteFilesUsecase> createRemoteFiles,
        std::shared_ptr<DeleteRemoteFilesUsecase> deleteRemoteFiles,
        RemoteLookupCache::Clock clock = std::chrono::steady_clock::now, core::Sleep sleep = {});

    static inline const QString kRootId = QStringLiteral("root");
    static inline const QString kImportingLabel = QStringLiteral("Importing");
    static inline const QString kRemovingLabel = QStringLiteral("Removing");
    static inline const QString kUnsyncingLabel = QStringLiteral("Unsyncing files");
    static inline const QString kSyncingLabel = QStringLiteral("Syncing Files");

private:
    // What a long operation keeps of the moment it started.
    struct Ticket {
        QString projectId;
        FolderPath rawFolder;
        BusyOperations::Token busy = 0;
        // Drops the busy entry when the operation's last copy of the ticket goes, on any path.
        std::shared_ptr<void> busyRelease;
    };

    QCoro::Task<void> onStarted(Started event, Emitter& emit);
    QCoro::Task<void> onSetIsDropZoneEntered(SetIsDropZoneEntered event, Emitter& emit);
    QCoro::Task<void> onSelectRawFiles(SelectRawFiles event, Emitter& emit);
    QCoro::Task<void> onAddToSelectedRawFiles(AddToSelectedRawFiles event, Emitter& emit);
    QCoro::Task<void> onOpenRawFolder(OpenRawFolder event, Emitter& emit);
    QCoro::Task<void> onOpenCpFolder(OpenCpFolder event, Emitter& emit);
    QCoro::Task<void> onBackToParentRawFolder(BackToParentRawFolder event, Emitter& emit);
    QCoro::Task<void> onBackToParentCpFolder(BackToParentCpFolder event, Emitter& emit);
    QCoro::Task<void> onAddObjectsToRaw(AddObjectsToRaw event, Emitter& emit);
    QCoro::Task<void> onRemoveFilesFromRaw(RemoveFilesFromRaw event, Emitter& emit);
    QCoro::Task<void> onSetExportPath(SetExportPath event, Emitter& emit);
    QCoro::Task<void> onExport(ExportPickedFiles event, Emitter& emit);
    QCoro::Task<void> onExportAgain(ExportAgain event, Emitter& emit);
    QCoro::Task<void> onUnSyncAllFiles(UnSyncAllFiles event, Emitter& emit);
    QCoro::Task<void> onUnSyncSelectedFiles(UnSyncSelectedFiles event, Emitter& emit);
    QCoro::Task<void> onSyncAllFiles(SyncAllFiles event, Emitter& emit);
    QCoro::Task<void> onSyncSelectedFiles(SyncSelectedFiles event, Emitter& emit);

    // A sync run: every unsynced file (no selection) or the selected files, synced or not.
    QCoro::Task<void> runSync(std::optional<QStringList> selection, Emitter& emit);
    // The run's pools and settings, once the "Preparing to compress" step is shown; none when
    // the handler ended meanwhile.
    QCoro::Task<std::optional<SyncRun::Request>> syncRequest(const Ticket& ticket, bool all, Emitter& emit);
    // The counters of a run of `total` files, before its first file.
    void resetSyncCounters(int total);
    // Drops the run's busy entry and, when its project is open, publishes the failure.
    void failSync(const Ticket& ticket, const QString& message, Emitter& emit);
    // The file is synced in the open project's uploaded tree while it is the ticket's project.
    bool syncedNow(const Ticket& ticket, const QString& fileId);
    // Shows the run's steps and puts its synced files into the tree.
    void followSync(SyncRun* run, const Ticket& ticket, Emitter& emit);
    // Queues the synced file's chain for the document and puts its node into the open tree.
    void recordSynced(const Ticket& ticket, const sync_tree::Leaf& leaf, const RemoteObjectEntity& node,
        const core::RunProgress& progress, Emitter& emit);
    // Publishes a progress state of the run with the shared counters.
    void publishSyncStep(const Ticket& ticket, const core::RunProgress& progress, Emitter& emit);
    // Files whose nodes could not be saved read as not synced again.
    void forgetUnsavedNodes(const QString& projectId, const RemoteObjectList& nodes);

    // Marks a sync or un-sync of the project as running until the answer goes; none, with a
    // toast, when one already runs for it.
    std::shared_ptr<void> claimSyncRun(const QString& projectId);
    // Deletes the uploaded files batch by batch with progress steps; false when a batch failed
    // (published, after the files of the batches before it left the tree) or the handler ended.
    QCoro::Task<bool> deleteRemoteInBatches(Ticket ticket, RemoteObjectList files, Emitter& emit);
    // Takes the ids out of the open project's uploaded tree, and their picks out of the picked tree.
    void pruneRemoteTree(const Ticket& ticket, const QSet<QString>& removedIds);
    // The picked tree of the open project's trees as they are now.
    void rebuildPickedTree();

    // Shows the run's progress as the operation's steps.
    void followProgress(core::SelfOwnedRun* run, const Ticket& ticket, const QString& label, Emitter& emit);
    // Puts the imported nodes into the folder (the top level once it has gone), but those the
    // tree holds already.
    void addImported(const FolderPath& folder, const LocalObjectList& nodes);
    // The children of the ticket's folder with these ids that may be removed; a synced one is
    // refused with a toast.
    LocalObjectList unsyncedChildren(const Ticket& ticket, const QStringList& ids);
    // The local paths of the raw tree without the removed children of the ticket's folder: the
    // open project's tree while it is the ticket's, the tree at the start otherwise.
    QSet<QString> pathsLeftAfter(
        const Ticket& ticket, const QSet<QString>& removedIds, const LocalObjectList& treeAtStart) const;
    // Logs and answers false when no project is open.
    bool requireProject(const char* operation) const;
    Ticket takeTicket();
    // The ticket's project is still the open one.
    bool serves(const Ticket& ticket) const;
    // Shows the operation's step (when its project is open) and publishes it.
    void publishStep(const Ticket& ticket, const QString& label, std::optional<double> progress, Emitter& emit);
    // Drops the operation's busy entry and, when its project is open, publishes the result.
    void finish(const Ticket& ticket, Emitter& emit);

    // The data state of this moment: no drop highlight, no export, no progress.
    PhotoSelectionData currentData();
    // Shortens each folder path to the part that still names folders.
    void trimFolderPaths();
    LocalObjectList rawEntries(const FolderPath& path) const;
    // The tree of the open project, with the folder's entries edited; the picked tree follows.
    void editRawFolder(const FolderPath& path, const std::function<LocalObjectList(LocalObjectList)>& edit);

    std::shared_ptr<CreateRawFileReferencesUsecase> m_createRawFileReferences;
    std::shared_ptr<DeleteRawFileReferencesUsecase> m_deleteRawFileReferences;
    std::shared_ptr<GetPhotoSelectionProjectUsecase> m_getPhotoSelectionProject;
    std::shared_ptr<UploadRawFileUsecase> m_uploadRawFile;
    std::shared_ptr<CreateRemoteFilesUsecase> m_createRemoteFiles;
    std::shared_ptr<DeleteRemoteFilesUsecase> m_deleteRemoteFiles;
    RemoteLookupCache::Clock m_clock;
    // Runs the sync's time limits, back-off waits and throttle delays; empty: real timers.
    core::Sleep m_sleep;

    std::optional<PhotoSelectionProjectModel> m_project;
    QStringList m_selectedFileIds;
    // The two roots, never stored: their entries are the raw tree and the picked tree.
    LocalObjectEntity m_rawRoot;
    LocalObjectEntity m_cpRoot;
    LocalObjectList m_pickedTree;
    FolderPath m_rawFolder;
    FolderPath m_cpFolder;
    BusyOperations m_busy;
    RemoteLookupCache m_remoteLookup;
    SyncedMarks m_syncedMarks;
    core::Generation m_loads;
    bool m_exportRunning = false;
    // Projects with a sync or un-sync under way.
    QSet<QString> m_syncRuns;
    // Shared with the runs, which may outlive the container.
    std::shared_ptr<SyncCounters> m_sync = std::make_shared<SyncCounters>();
    // Outlives the runs that fill it; owned as a child.
    UpsertQueue* m_upserts = nullptr;
};

} // namespace kv::photo_selection
