/*
 * Gathers the nodes a selection names and then drops, in place, those that are not uploaded files,
 * so the order of gathering is kept.
 */
#include "features/photo_selection/presentation/bloc/uploaded_selection.h"

#include "features/photo_selection/presentation/bloc/sync/remote_tree_pruning.h"

namespace kv::photo_selection::remote_tree {

RemoteObjectList selectedUploadedFiles(const QHash<QString, RemoteObjectEntity>& lookup, const QStringList& ids)
{
    RemoteObjectList files = selectedNodes(lookup, ids);
    files.removeIf([](const RemoteObjectEntity& node) { return !isUploadedFile(node); });
    return files;
}

} // namespace kv::photo_selection::remote_tree
