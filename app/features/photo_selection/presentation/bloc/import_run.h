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

#include "core/bloc/bloc.h"
#include "core/utils/self_owned_run.h"
#include "features/photo_selection/domain/services/import_copies.h"
#include "features/photo_selection/domain/usecases/create_raw_file_references_usecase.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace kv::photo_selection {

class ImportRun : public core::ReportingRun<ImportRun> {
    Q_OBJECT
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

    struct Outcome {
        enum class Kind {
            // The import went as far as it could; `recorded` holds what the document took.
            Ended,
            // The run itself broke off with `failure`.
            Broken,
        };
        Kind kind = Kind::Ended;
        // The nodes recorded below the folder, pointing at their copies; empty when none was.
        LocalObjectList recorded;
        QString error;
        std::exception_ptr failure;
    };

Q_SIGNALS:
    void finished(const kv::photo_selection::ImportRun::Outcome& outcome);

private:
    friend class core::ReportingRun<ImportRun>;

    ImportRun(Request request, QObject* owner);
    static Outcome outcomeOfError(const std::exception_ptr& error);
    QCoro::Task<std::optional<Outcome>> handOver();
    // The copies of the plan, in its order; none when the container went meanwhile.
    QCoro::Task<std::optional<std::vector<std::optional<QString>>>> copyAll(QList<import_copies::Copy> copies);
    // One copy, then its progress step; the path written, or none.
    QCoro::Task<std::optional<QString>> copyOne(QString source, QString destination);
    // Records the nodes; when the document refuses them, the copies and folders made go again.
    QCoro::Task<std::optional<Outcome>> record(
        LocalObjectList nodes, QStringList written, QStringList createdFolders, QStringList leftOut);
    bool containerDone() const { return !m_container.stillCurrent(); }

    Request m_request;
    core::AsyncGuard m_container;
    int m_total = 0;
    int m_processed = 0;
};

} // namespace kv::photo_selection
