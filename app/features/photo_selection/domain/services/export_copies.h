// The file work of an export of the picked tree: the picked files are copied from the
// project's folder into the destination, which is made when missing, folders recreated by name
// and files of the same name left there before replaced. A file never replaces one this export
// wrote: it takes a free numbered name ("x (2).jpg"). Nothing is written outside the
// destination; an empty destination is refused. A tree without files succeeds with the
// destination made; a tree of files none of which has a usable local copy fails, since the user
// asked for picks and got none.
#pragma once

#include "features/photo_selection/data/models/local_object_model.h"

#include <QCoroTask>
#include <QString>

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

namespace export_copies {

// Copies the picked tree of the project into the destination folder.
QCoro::Task<CpExportResult> copyPickedTree(QString projectId, QString destinationFolder, LocalObjectList pickedTree);

} // namespace export_copies
} // namespace kv::photo_selection
