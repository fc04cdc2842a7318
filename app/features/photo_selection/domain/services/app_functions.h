// The picked tree of a project and the export of the picked files. Named as in the shared
// AppFunctions, which cannot name this feature's node types.
#pragma once

#include "features/photo_selection/data/models/local_object_model.h"
#include "features/photo_selection/data/models/remote_object_model.h"

#include <QCoroTask>
#include <QString>

namespace kv::photo_selection {

struct CpExportResult {
    // True when every item was handled; false after an error, which leaves what was copied.
    bool success = false;
    // Picked files not copied for want of a usable local copy: none at their path, a path
    // outside the project's folder, or a name that is not one plain path segment.
    int missingLocalCopies = 0;

    bool operator==(const CpExportResult&) const = default;
};

class AppFunctions {
public:
    AppFunctions() = delete;

    // The raw tree cut down to what the client picked (status "C" in any case on the uploaded
    // twin, by id), keeping the folders on the way. A picked folder brings everything in it; a
    // picked file comes without entries. New nodes; the inputs stay as they are.
    static LocalObjectList buildSelectedLocalTree(const LocalObjectList& localTree, const RemoteObjectList& remoteTree);

    // Copies the picked files from the project's folder into the destination, which is created
    // when missing, recreating folders by name and replacing files of the same name. Nothing is
    // written outside the destination; an empty destination is refused.
    static QCoro::Task<CpExportResult> exportCPFiles(
        QString projectId, QString destinationFolder, LocalObjectList pickedTree);
};

} // namespace kv::photo_selection
