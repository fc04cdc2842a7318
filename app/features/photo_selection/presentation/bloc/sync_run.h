// One sync of raw files: each file is compressed, uploaded and recorded inside its chain of
// folders, several files at once, with a progress step after every step of a file. A file
// that fails (it cannot be read, its attempts ran out, the store answered no link) stays
// unsynced and the run goes on; only a throttle that cannot read its settings breaks it off.
//
// The run owns itself and ends with `finished`, whose value is the files that ended with an
// uploaded copy. Its owner is the photo-selection container: it shows the run's steps, puts
// each synced file into its tree (`fileSynced`) and keeps the counters the run shares with
// other runs. Once the container is closed or gone the run stops at its next step and
// reports nothing; a compressed copy made for it is removed in any case.
#pragma once

#include "core/bloc/bloc.h"
#include "core/utils/self_owned_run.h"
#include "core/utils/timeout.h"
#include "features/photo_selection/domain/usecases/upload_raw_file_usecase.h"
#include "features/photo_selection/presentation/bloc/sync/sync_counters.h"
#include "features/photo_selection/presentation/bloc/sync/sync_tree.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace kv::core {
class TaskPool;
}

namespace kv::photo_selection {

class DecodeGate;

class SyncRun : public core::ReportingRun<SyncRun> {
    Q_OBJECT
    friend class core::ReportingRun<SyncRun>;

public:
    struct Request {
        QString projectId;
        QList<sync_tree::Leaf> leaves;
        // Sync All waits before a file when too much work is active.
        bool throttled = false;
        // Files compressed, uploaded and handled at once.
        int compressLimit = 1;
        int uploadLimit = 1;
        int fileLimit = 1;
        std::shared_ptr<UploadRawFileUsecase> uploadRawFile;
        std::shared_ptr<SyncCounters> counters;
        // Runs the time limits, back-off waits and throttle delays; empty: real timers.
        core::Sleep sleep;
        // The file is synced in the container's tree now (asked before each file, while the
        // container is open): a file synced meanwhile is counted as skipped.
        std::function<bool(const QString& fileId)> syncedNow;
    };

    // Its value: the files that ended with an uploaded copy, new or found (so far, when Broken).
    using Outcome = core::RunOutcome<int>;

Q_SIGNALS:
    void finished(const kv::core::RunOutcome<int>& outcome);
    // The file has its uploaded copy; `progress` counts the files ended before it.
    void fileSynced(const kv::photo_selection::sync_tree::Leaf& leaf,
        const kv::photo_selection::RemoteObjectEntity& node, const kv::core::RunProgress& progress);

private:
    SyncRun(Request request, QObject* owner);
    // None once the container is closed or gone.
    QCoro::Task<std::optional<Outcome>> handOver();
    // Compresses, uploads and records one file; every outcome ends the file once. Answers an
    // error text only when the throttle could not read its settings.
    QCoro::Task<std::optional<QString>> syncFile(sync_tree::Leaf leaf);
    // The project copy the file's node names, or none (told, and the file ended).
    std::optional<QString> readableCopy(const LocalObjectEntity& file);
    // Uploads the compressed copy, removes it and records the file.
    QCoro::Task<void> uploadAndRecord(sync_tree::Leaf leaf, QString copy, bool ownCopy, qint64 size);
    // The compressed copy of the file, or none after its attempts failed.
    QCoro::Task<std::optional<QString>> compress(QString path, QString name, qint64 size);
    // The upload's answer, or none after its attempts failed.
    QCoro::Task<std::optional<core::Result<QStringList>>> upload(QString copy, QString nodeId, QString name, qint64 size);
    // Waits once when more files are in their compression or upload step than the settings allow.
    QCoro::Task<void> throttleIfNeeded();
    // Logs when more files are in their compression or upload step than the settings allow.
    QCoro::Task<void> monitorResources();
    // A progress step at this stage; an empty stage keeps the label in force.
    void step(const QString& stage = {});
    void endFile();
    bool containerDone() const { return !m_container.stillCurrent(); }
    core::RunProgress progress(const QString& stage) const;

    Request m_request;
    core::AsyncGuard m_container;
    core::TaskPool* m_compressPool = nullptr;
    core::TaskPool* m_uploadPool = nullptr;
    DecodeGate* m_decodeGate = nullptr;
    QString m_projectFolder;
    int m_ended = 0;
    int m_synced = 0;
};

} // namespace kv::photo_selection
