// Picking uploaded files out of a project's uploaded tree and taking nodes out of it.
#pragma once

#include "features/photo_selection/data/models/remote_object_model.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace kv::photo_selection::remote_tree {

// A file node with a download URL.
bool isUploadedFile(const RemoteObjectEntity& node);

// Every uploaded file at any depth, each node before its children.
RemoteObjectList uploadedFiles(const RemoteObjectList& tree);

// The nodes the ids name, each with everything below it, in the order met, each id once;
// ids that name no node are skipped.
RemoteObjectList selectedNodes(const QHash<QString, RemoteObjectEntity>& lookup, const QStringList& ids);

// The uploaded files among the nodes the ids name and everything below them, in the order met,
// each once: what an un-sync of a raw-panel selection deletes and what its question counts.
RemoteObjectList selectedUploadedFiles(const QHash<QString, RemoteObjectEntity>& lookup, const QStringList& ids);

// Every node of the tree by id, each node before its children; a later node of an id replaces
// an earlier one.
QHash<QString, RemoteObjectEntity> lookupOf(const RemoteObjectList& tree);

// The tree without the nodes whose ids are given (and what lies below them); a folder left
// with no entries goes too, and so on up.
RemoteObjectList pruned(const RemoteObjectList& tree, const QSet<QString>& removedIds);

} // namespace kv::photo_selection::remote_tree
