// The raw-tree side of a sync: which files a run takes, and how a synced file's node enters the
// uploaded tree inside the chain of its folders.
#pragma once

#include "features/photo_selection/data/models/local_object_model.h"
#include "features/photo_selection/data/models/remote_object_model.h"

#include <QList>
#include <QSet>
#include <QString>

namespace kv::photo_selection::sync_tree {

// One file of a run with its folders, outermost first; no folders for a top-level file.
struct Leaf {
    LocalObjectEntity file;
    LocalObjectList ancestors;
};

// The ids of every file node of the uploaded tree that has a download URL.
QSet<QString> syncedIds(const RemoteObjectList& tree);

// Depth first, in list order: every file whose id is not in `syncedIds`; folders without
// entries add nothing.
QList<Leaf> unsyncedLeaves(const LocalObjectList& raw, const QSet<QString>& syncedIds);
// The same walk: every file whose id is selected or that lies below a selected folder, synced or not.
QList<Leaf> selectedLeaves(const LocalObjectList& raw, const QSet<QString>& selectedIds);

// The node wrapped in one new folder node ("NS", no URL) per ancestor, innermost first: what a
// synced file writes into the document.
RemoteObjectEntity chainFor(const LocalObjectList& ancestors, const RemoteObjectEntity& node);

// Whether the tree may hold a node of the file's id. A folder of a shoot holds thousands of
// entries: a file known to be new goes to the end of its folder without a search.
enum class FileId { MayBeInTree, NotInTree };

// The top-level list with the node in place among its folders: an existing node of that id at
// the place is replaced (keeping a client's pick), missing folders are made. Folders met keep
// their own fields. Each list on the way is copied once.
RemoteObjectList withFileInFolder(const RemoteObjectList& top, const RemoteObjectEntity& node,
    const LocalObjectList& ancestors, FileId fileId = FileId::MayBeInTree);

} // namespace kv::photo_selection::sync_tree
