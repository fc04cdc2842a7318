// One removal of raw nodes: the document first (when it cannot change, every local copy stays),
// then the local copies, several files at once, and the removed folders with what is left in
// them. Nothing outside the project's folder and nothing the raw tree still uses is deleted.
// Its progress is the files handled of all files below the removed nodes.
//
// The run owns itself and ends with `finished`. Its owner is the photo-selection container,
// which takes the nodes out of its tree; once the container is closed or gone the run stops at
// its next step and reports nothing.
#pragma once

#include "core/errors/failures.h"
#include "features/photo_selection/domain/usecases/delete_raw_file_references_usecase.h"
#include "features/photo_selection/presentation/bloc/file_run.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kv::photo_selection {

class RemovalRun : public FileRun<RemovalRun> {
    Q_OBJECT
    friend class core::ReportingRun<RemovalRun>;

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
            // The run itself broke off; `error` says why.
            Broken,
        };
        Kind kind = Kind::Ended;
        core::FailurePtr refusal;
        QString error;
    };

Q_SIGNALS:
    void finished(const kv::photo_selection::RemovalRun::Outcome& outcome);

private:
    RemovalRun(Request request, QObject* owner);
    // None once the container is closed or gone.
    QCoro::Task<std::optional<Outcome>> handOver();
    // Deletes the files and then the folders; the files that could not be deleted, or none when
    // the container went meanwhile.
    QCoro::Task<std::optional<QStringList>> deleteLocalCopies(QString projectFolder);

    Request m_request;
};

} // namespace kv::photo_selection
