#include "features/photo_selection/presentation/bloc/sync/sync_tree.h"

#include "features/photo_selection/presentation/bloc/sync/remote_tree_pruning.h"

#include <functional>

namespace kv::photo_selection::sync_tree {
namespace {

const QString kFolderType = QStringLiteral("folder");

void collectSynced(const RemoteObjectList& nodes, QSet<QString>& ids)
{
    for (const RemoteObjectEntity& node : nodes) {
        if (remote_tree::isUploadedFile(node))
            ids.insert(node.id());
        if (node.children())
            collectSynced(*node.children(), ids);
    }
}

// `take(file, inheritedSelection)` says whether a file becomes a leaf; a folder passes on
// whether it or a folder above it is selected.
void walk(const LocalObjectList& nodes, LocalObjectList& ancestors, bool inherited, QList<Leaf>& leaves,
    const std::function<bool(const LocalObjectEntity&, bool)>& take, const QSet<QString>& selectedIds)
{
    for (const LocalObjectEntity& node : nodes) {
        if (node.isFolder()) {
            if (!node.children() || node.children()->isEmpty())
                continue;
            ancestors.append(node);
            walk(*node.children(), ancestors, inherited || selectedIds.contains(node.id()), leaves, take, selectedIds);
            ancestors.removeLast();
        } else if (take(node, inherited)) {
            leaves.append(Leaf{node, ancestors});
        }
    }
}

RemoteObjectEntity folderNodeOf(const LocalObjectEntity& folder, RemoteObjectList children)
{
    return RemoteObjectEntity(folder.id(), folder.name(), kFolderType, std::nullopt, folder.createdAt(),
        RemoteObjectModel::kStatusUploaded, std::move(children));
}

RemoteObjectEntity createdFolder(const LocalObjectList& ancestors, qsizetype from, const RemoteObjectEntity& node)
{
    if (from == ancestors.size() - 1)
        return folderNodeOf(ancestors[from], {node});
    return folderNodeOf(ancestors[from], {createdFolder(ancestors, from + 1, node)});
}

// The synced node in place of the one it replaces; a client's pick stays, as it does in the
// document, so the picks shown and exported do not change with a sync.
RemoteObjectEntity replacing(const RemoteObjectEntity& old, const RemoteObjectEntity& node)
{
    if (!old.isPicked())
        return node;
    return RemoteObjectEntity(node.id(), node.name(), node.type(), node.url(), node.createdAt(), old.status(),
        node.children());
}

// The level with the node placed below ancestors[from...]; replaces the first node of the id.
RemoteObjectList placedIn(
    RemoteObjectList level, const RemoteObjectEntity& node, const LocalObjectList& ancestors, qsizetype from)
{
    const QString& id = from < ancestors.size() ? ancestors[from].id() : node.id();
    for (RemoteObjectEntity& entry : level) {
        if (entry.id() != id)
            continue;
        if (from == ancestors.size())
            entry = replacing(entry, node);
        else
            entry = RemoteObjectEntity(entry.copyWith(
                placedIn(entry.children().value_or(RemoteObjectList()), node, ancestors, from + 1)));
        return level;
    }
    level.append(from == ancestors.size() ? node : createdFolder(ancestors, from, node));
    return level;
}

} // namespace

QSet<QString> syncedIds(const RemoteObjectList& tree)
{
    QSet<QString> ids;
    collectSynced(tree, ids);
    return ids;
}

QList<Leaf> unsyncedLeaves(const LocalObjectList& raw, const QSet<QString>& syncedIds)
{
    QList<Leaf> leaves;
    LocalObjectList ancestors;
    walk(raw, ancestors, false, leaves,
        [&syncedIds](const LocalObjectEntity& file, bool) { return !syncedIds.contains(file.id()); }, {});
    return leaves;
}

QList<Leaf> selectedLeaves(const LocalObjectList& raw, const QSet<QString>& selectedIds)
{
    QList<Leaf> leaves;
    LocalObjectList ancestors;
    walk(raw, ancestors, false, leaves,
        [&selectedIds](const LocalObjectEntity& file, bool inherited) {
            return inherited || selectedIds.contains(file.id());
        },
        selectedIds);
    return leaves;
}

RemoteObjectEntity chainFor(const LocalObjectList& ancestors, const RemoteObjectEntity& node)
{
    return ancestors.isEmpty() ? node : createdFolder(ancestors, 0, node);
}

RemoteObjectList withFileInFolder(
    const RemoteObjectList& top, const RemoteObjectEntity& node, const LocalObjectList& ancestors)
{
    return placedIn(top, node, ancestors, 0);
}

} // namespace kv::photo_selection::sync_tree
