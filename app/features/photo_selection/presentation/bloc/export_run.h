// One export of the picked tree: the picked files are copied from the project's folder into the
// destination, which is made when missing, folders recreated by name and files of the same name
// left there before replaced. A file never replaces one this export wrote: it takes a free
// numbered name ("x (2).jpg"). Nothing is written outside the destination; an empty destination
// is refused. A tree without files succeeds with the destination made; a tree of files none of
// which has a usable local copy fails, since the user asked for picks and got none.
//
// The run owns itself and ends with `finished`. Its owner is the photo-selection container; the
// copying goes on once the container is closed or gone, only its outcome is not reported then.
#pragma once

#include "core/utils/self_owned_run.h"
#include "features/photo_selection/data/models/local_object_model.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace kv::photo_selection {

struct CpExportResult {
    // True when every item was handled; false after an error, which leaves what was copied, and
    // when the picked tree holds files and not one of them could be copied.
    bool success = false;
    // Picked files not copied for want of a usable local copy: none at their path, a path
    // outside the project's folder, or a name that is not one plain path segment.
    int missingLocalCopies = 0;
    // Picked files written into the destination.
    int copiedFiles = 0;
    // The failure of a tree whose files all lacked a usable local copy.
    bool nothingCopied = false;

    bool operator==(const CpExportResult&) const = default;
};

class ExportRun : public core::ReportingRun<ExportRun> {
    Q_OBJECT
    friend class core::ReportingRun<ExportRun>;

public:
    // Its value says how the copying went, also when it stopped at an error.
    using Outcome = core::RunOutcome<CpExportResult>;

    struct Request {
        QString projectId;
        QString destinationFolder;
        LocalObjectList pickedTree;
    };

Q_SIGNALS:
    void finished(const kv::core::RunOutcome<kv::photo_selection::CpExportResult>& outcome);

private:
    ExportRun(Request request, QObject* owner) : ReportingRun(owner), m_request(std::move(request)) {}
    QCoro::Task<std::optional<Outcome>> handOver();
    QCoro::Task<CpExportResult> exportTree();
    // Copies the node (a folder with everything in it) into the folder; false after an error,
    // which stops the export.
    QCoro::Task<bool> copyInto(LocalObjectEntity node, QString folder);
    QCoro::Task<bool> copyFile(LocalObjectEntity node, QString folder);

    Request m_request;
    QString m_projectFolder;
    QString m_destination;
    int m_missingLocalCopies = 0;
    int m_copiedFiles = 0;
    // Files this run wrote: a later file of the same name takes a free numbered name instead.
    QSet<QString> m_written;
};

} // namespace kv::photo_selection
