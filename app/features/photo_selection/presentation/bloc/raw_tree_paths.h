// Folders of a node tree named by the ids on the way down from the (unstored) root, and the
// edits the container makes through them. Lists are implicitly shared: an edit copies only
// the lists along its path, and every earlier holder of the tree keeps the tree it had.
#pragma once

#include "features/photo_selection/data/models/local_object_model.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace kv::photo_selection {

// One folder on the way down. `hint` is where the id stood when last found, so finding it again
// in a list that did not move costs one look.
struct FolderStep {
    QString id;
    mutable qsizetype hint = -1;
};
// Below the root, outermost first; empty for the root itself.
using FolderPath = QList<FolderStep>;

namespace raw_tree {

// The index of the first node with that id, or -1.
qsizetype indexOf(const LocalObjectList& nodes, const QString& id, qsizetype hint = -1);
// How many nodes carry that id.
qsizetype countOf(const LocalObjectList& nodes, const QString& id);

// How many leading steps of the path still name a folder of the tree.
qsizetype resolvedDepth(const LocalObjectList& top, const FolderPath& path);
// The folder the path names (the whole path must resolve); null for the root.
const LocalObjectEntity* folderAt(const LocalObjectList& top, const FolderPath& path);
// The entries of that folder (the top level for the root); empty when the path does not resolve.
LocalObjectList entriesAt(const LocalObjectList& top, const FolderPath& path);

// The tree with the folder's entries replaced by `edit` of them; a folder without an entry list
// gets one. The tree as it was when the path does not resolve.
LocalObjectList editedAt(
    const LocalObjectList& top, const FolderPath& path, const std::function<LocalObjectList(LocalObjectList)>& edit);

// The node's id and the ids of every node below it.
void collectIds(const LocalObjectEntity& node, QSet<QString>& ids);
// The files below a folder (a folder without an entry list counts as one); the node itself
// when it is a file.
void collectLeaves(const LocalObjectEntity& node, LocalObjectList& leaves);
// The local path of every node of the tree, folders included.
void collectLocalPaths(const LocalObjectList& nodes, QSet<QString>& paths);

} // namespace raw_tree
} // namespace kv::photo_selection
