// One removal of raw nodes: the document first (when it cannot change, every local copy stays),
// then the local copies, several files at once, and the removed folders with what is left in
// them. Nothing outside the project's folder and nothing the raw tree still uses is deleted.
// Its progress is the files handled of all files below the removed nodes.
//
// The run owns itself and ends with `finished`. Its owner is the photo-selection container,
// which takes the nodes out of its tree; once the container is closed or gone the run stops at
// its next step and reports nothing.
#pragma once

#include "core/bloc/bloc.h"
#include "core/errors/failures.h"
#include "core/utils/self_owned_run.h"
#include "features/photo_selection/domain/usecases/delete_raw_file_references_usecase.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kv::photo_selection {

class RemovalRun : public core::ReportingRun<RemovalRun> {
    Q_OBJECT
public:
    struct Request {
        QString projectId;
        // The nodes to remove, none of them synced.
        LocalObjectList nodes;
        // The local paths the raw tree still holds without the nodes, asked for once the
        // document has changed, right before the files go.
        std::function<QSet<QString>()> pathsStillUsed;
        std::shared_ptr<DeleteRawFileReferencesUsecase> deleteRawFileReferences;
    };

    struct Outcome {
        enum class Kind {
            // The nodes left the document; their files went as far as they could.
            Ended,
            // The document kept the nodes (`refusal` says why); every file stays.
            Refused,
            // The run itself broke off with `failure`.
            Broken,
        };
        Kind kind = Kind::Ended;
        core::FailurePtr refusal;
        QString error;
        std::exception_ptr failure;
    };

Q_SIGNALS:
    void finished(const kv::photo_selection::RemovalRun::Outcome& outcome);

private:
    friend class core::ReportingRun<RemovalRun>;

    RemovalRun(Request request, QObject* owner);
    static Outcome outcomeOfError(const std::exception_ptr& error);
    QCoro::Task<std::optional<Outcome>> handOver();
    // Deletes the files and then the folders; the files that could not be deleted, or none when
    // the container went meanwhile.
    QCoro::Task<std::optional<QStringList>> deleteLocalCopies(QString projectFolder);
    // One file, then its progress step; false when it could not be deleted.
    QCoro::Task<bool> deleteOne(QString path);
    bool containerDone() const { return !m_container.stillCurrent(); }

    Request m_request;
    core::AsyncGuard m_container;
    QString m_projectFolder;
    QSet<QString> m_stillUsed;
    int m_total = 0;
    int m_processed = 0;
};

} // namespace kv::photo_selection
