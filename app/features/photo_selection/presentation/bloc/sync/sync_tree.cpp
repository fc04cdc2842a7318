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

// The index of the first entry of that id, read without detaching the list; -1 without one.
qsizetype indexOf(const RemoteObjectList& level, const QString& id)
{
    for (qsizetype i = 0; i < level.size(); ++i) {
        if (level.at(i).id() == id)
            return i;
    }
    return -1;
}

// The level with the node placed below ancestors[from...]; replaces the first node of the id.
RemoteObjectList placedIn(RemoteObjectList level, const RemoteObjectEntity& node, const LocalObjectList& ancestors,
    qsizetype from, FileId fileId)
{
    const bool fileLevel = from == ancestors.size();
    const qsizetype at
        = fileLevel && fileId == FileId::NotInTree ? -1 : indexOf(level, fileLevel ? node.id() : ancestors[from].id());
    if (at < 0) {
        level.append(fileLevel ? node : createdFolder(ancestors, from, node));
        return level;
    }
    const RemoteObjectEntity& entry = level.at(at);
    RemoteObjectEntity placed = fileLevel ? replacing(entry, node)
                                          : RemoteObjectEntity(entry.copyWith(placedIn(
                                              entry.children().value_or(RemoteObjectList()), node, ancestors, from + 1, fileId)));
    level[at] = std::move(placed);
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
    const RemoteObjectList& top, const RemoteObjectEntity& node, const LocalObjectList& ancestors, FileId fileId)
{
    return placedIn(top, node, ancestors, 0, fileId);
}

} // namespace kv::photo_selection::sync_tree
