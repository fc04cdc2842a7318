/*
 * Flattens, indexes, selects from and prunes a project's uploaded tree, giving new lists and
 * leaving the tree as it was. Selection does not walk the tree: it starts from ids and finds the
 * nodes in a lookup built beforehand. Pruning calls itself through prunedNode, one level of
 * folders at a time.
 */
#include "features/photo_selection/presentation/bloc/sync/remote_tree_pruning.h"

#include <optional>

namespace kv::photo_selection::remote_tree {

namespace {

const QString kFolder = QStringLiteral("folder");

void collectUploaded(const RemoteObjectList& nodes, RemoteObjectList& out)
{
    for (const RemoteObjectEntity& node : nodes) {
        if (isUploadedFile(node))
            out.append(node);
        if (node.type() == kFolder && node.children())
            collectUploaded(*node.children(), out);
    }
}

void noteSelected(const QHash<QString, RemoteObjectEntity>& lookup, const QString& id, QSet<QString>& visited,
    RemoteObjectList& out)
{
    // One visited set serves the whole selection: when a folder and a file in it are both
    // selected, the file is listed once. It also ends the recursion should a folder lead back to
    // itself.
    if (visited.contains(id))
        return;
    visited.insert(id);
    const auto found = lookup.constFind(id);
    if (found == lookup.cend())
        return;
    out.append(*found);
    if (found->type() == kFolder && found->children()) {
        // Children are looked up again by id, so the lookup's entry is what gets listed, and a
        // child absent from it is skipped.
        for (const RemoteObjectEntity& child : *found->children())
            noteSelected(lookup, child.id(), visited, out);
    }
}

void collectNodes(const RemoteObjectList& nodes, QHash<QString, RemoteObjectEntity>& byId)
{
    for (const RemoteObjectEntity& node : nodes) {
        // When an id occurs twice, the node visited later replaces the earlier one.
        byId.insert(node.id(), node);
        if (node.children())
            collectNodes(*node.children(), byId);
    }
}

std::optional<RemoteObjectEntity> prunedNode(const RemoteObjectEntity& node, const QSet<QString>& removedIds)
{
    // A removed folder takes its whole subtree along, whether or not the ids below it are in the
    // set.
    if (removedIds.contains(node.id()))
        return std::nullopt;
    if (node.type() != kFolder || !node.children())
        return node;
    RemoteObjectList children = pruned(*node.children(), removedIds);
    // Emptied folders vanish upwards: if a folder holds only a subfolder with one file, removing
    // that file drops all three. A folder whose list was already empty goes too, while one without
    // a list was kept above.
    if (children.isEmpty())
        return std::nullopt;
    return RemoteObjectEntity(node.copyWith(std::move(children)));
}

} // namespace

bool isUploadedFile(const RemoteObjectEntity& node)
{
    return node.type() != kFolder && node.url() && !node.url()->isEmpty();
}

RemoteObjectList uploadedFiles(const RemoteObjectList& tree)
{
    RemoteObjectList out;
    collectUploaded(tree, out);
    return out;
}

RemoteObjectList selectedNodes(const QHash<QString, RemoteObjectEntity>& lookup, const QStringList& ids)
{
    QSet<QString> visited;
    RemoteObjectList out;
    for (const QString& id : ids)
        noteSelected(lookup, id, visited, out);
    return out;
}

RemoteObjectList selectedUploadedFiles(const QHash<QString, RemoteObjectEntity>& lookup, const QStringList& ids)
{
    RemoteObjectList files = selectedNodes(lookup, ids);
    // Filtered only after the selection has expanded, since the folders dropped here are what
    // brought their files in.
    files.removeIf([](const RemoteObjectEntity& node) { return !isUploadedFile(node); });
    return files;
}

QHash<QString, RemoteObjectEntity> lookupOf(const RemoteObjectList& tree)
{
    QHash<QString, RemoteObjectEntity> byId;
    collectNodes(tree, byId);
    return byId;
}

RemoteObjectList pruned(const RemoteObjectList& tree, const QSet<QString>& removedIds)
{
    RemoteObjectList kept;
    for (const RemoteObjectEntity& node : tree) {
        if (std::optional<RemoteObjectEntity> rest = prunedNode(node, removedIds))
            kept.append(std::move(*rest));
    }
    return kept;
}

} // namespace kv::photo_selection::remote_tree
