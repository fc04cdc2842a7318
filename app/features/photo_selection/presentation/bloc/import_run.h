// One import into the project's folder: the items are placed below the raw folder open when it
// started (hidden files and thumbnail caches left out), their files copied several at once
// under names free there, and the nodes recorded in the document below that folder; an import
// that cannot be recorded takes its copies back. Items that could not be read or copied are
// told in one message. Its progress is the files copied of all items counted.
//
// The run owns itself and ends with `finished`. Its owner is the photo-selection container,
// which puts the recorded nodes into its tree; once the container is closed or gone the run
// stops at its next step and reports nothing.
#pragma once

#include "features/photo_selection/domain/services/import_copies.h"
#include "features/photo_selection/domain/usecases/create_raw_file_references_usecase.h"
#include "features/photo_selection/presentation/bloc/file_run.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace kv::photo_selection {

class ImportRun : public FileRun<ImportRun> {
    Q_OBJECT
    friend class core::ReportingRun<ImportRun>;

public:
    struct Request {
        QString projectId;
        // The id the nodes are recorded below (the root's for the top level).
        QString parentId;
        // The open folder's path on disk; none for the project's folder itself.
        std::optional<QString> folder;
        LocalObjectList files;
        // Names the builders left out as unreadable; the message names them too.
        QStringList unreadable;
        std::shared_ptr<CreateRawFileReferencesUsecase> createRawFileReferences;
    };

    // Its value: the nodes recorded below the folder, pointing at their copies; empty when the
    // import recorded nothing.
    using Outcome = core::RunOutcome<LocalObjectList>;

Q_SIGNALS:
    void finished(const kv::core::RunOutcome<kv::photo_selection::LocalObjectList>& outcome);

private:
    ImportRun(Request request, QObject* owner);
    // None once the container is closed or gone.
    QCoro::Task<std::optional<Outcome>> handOver();
    // The copies of the plan, in its order (each the path written, or none); none when the
    // container went meanwhile.
    QCoro::Task<std::optional<std::vector<std::optional<QString>>>> copyAll(QList<import_copies::Copy> copies);
    // Records the nodes; when the document refuses them, the copies and folders made go again.
    QCoro::Task<std::optional<Outcome>> record(
        LocalObjectList nodes, QStringList written, QStringList createdFolders, QStringList leftOut);

    Request m_request;
};

} // namespace kv::photo_selection
