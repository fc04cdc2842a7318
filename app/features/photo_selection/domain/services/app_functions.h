// The picked tree of a project and the nodes an import is made of. Named as in the shared AppFunctions, which cannot name this feature's node types; the
// import's entry points are in presentation/import/import_actions.h.
#pragma once

#include "features/photo_selection/data/models/local_object_model.h"
#include "features/photo_selection/data/models/remote_object_model.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace kv::photo_selection {

class AppFunctions {
public:
    AppFunctions() = delete;

    // The raw tree cut down to what the client picked (status "C" in any case on the uploaded
    // twin, by id), keeping the folders on the way. A picked folder brings everything in it; a
    // picked file comes without entries. New nodes; the inputs stay as they are.
    static LocalObjectList buildSelectedLocalTree(const LocalObjectList& localTree, const RemoteObjectList& remoteTree);

    // How many of the files are files of the picked tree: the one pick rule, counted.
    static int pickedFileCount(const LocalObjectList& pickedTree, const RemoteObjectList& files);

    // The picture test: the text after the path's last dot, in lower case, is "jpg", "jpeg",
    // "png" or "webp".
    static bool isPicturePath(const QString& path);

    // A picked file or folder as a node: time-based ids, extensions as written, the time of the
    // call as both dates. A folder holds its sub-folders and pictures, links followed; entries
    // that cannot be read (dangling links, folders without access, special files, names that
    // are not UTF-8) are left out with a log line and their names added to `*unreadable` when
    // given, and a folder reached a second time (a link to an ancestor) is left out, so the tree
    // is finite.
    // Throws for a file that is no picture and for anything that is neither file nor folder.
    // The walk runs on a worker thread.
    static QCoro::Task<LocalObjectEntity> buildLocalObject(QString path, QStringList* unreadable = nullptr);

    // Dropped items as nodes: random ids, extensions in lower case, the file system's change
    // and modification times. Links inside folders are not followed but left out, like every
    // file that is no picture; an item that cannot be read is left out with a log line and
    // its name added to `*unreadable` when given. On a worker thread.
    static QCoro::Task<LocalObjectList> parseDroppedItems(QStringList paths, QStringList* unreadable = nullptr);

    // An RFC 4122 version 1 id in lower-case text, with a random node id in place of a
    // hardware address.
    static QString timeBasedUuid();
};

} // namespace kv::photo_selection
