#include "features/photo_selection/presentation/widgets/sync_overview.h"

namespace kv::photo_selection {
namespace {

template <class Node> bool isBranch(const Node& node)
{
    return node.type() == LocalObjectModel::kFolderType && node.children().has_value();
}

bool hasUrl(const RemoteObjectEntity& node)
{
    return node.url() && !node.url()->isEmpty();
}

void collectRaw(const LocalObjectEntity& node, QSet<QString>& out)
{
    if (!isBranch(node)) {
        out.insert(node.id());
        return;
    }
    for (const auto& child : *node.children())
        collectRaw(child, out);
}

void collectSynced(const RemoteObjectEntity& node, QSet<QString>& out)
{
    if (!isBranch(node)) {
        if (hasUrl(node))
            out.insert(node.id());
        return;
    }
    for (const auto& child : *node.children())
        collectSynced(child, out);
}

// Adds to `out` the id of every node that has a leaf for which `holds` is true at or below it;
// answers whether this node has one.
template <class Node, class Holds> bool markOver(const Node& node, const Holds& holds, QSet<QString>& out)
{
    bool found = false;
    if (!isBranch(node)) {
        found = holds(node);
    } else {
        for (const auto& child : *node.children())
            found = markOver(child, holds, out) || found;
    }
    if (found)
        out.insert(node.id());
    return found;
}

bool anySelected(const QStringList& selection, const QSet<QString>& ids)
{
    for (const QString& id : selection) {
        if (ids.contains(id))
            return true;
    }
    return false;
}

} // namespace

SyncOverviewIndex::Trees SyncOverviewIndex::index(const LocalObjectList& raw, const RemoteObjectList& remote)
{
    Trees trees;
    trees.raw = raw;
    trees.remote = remote;
    QSet<QString> rawLeaves;
    QSet<QString> syncedLeaves;
    for (const auto& node : raw)
        collectRaw(node, rawLeaves);
    for (const auto& node : remote)
        collectSynced(node, syncedLeaves);
    trees.total = int(rawLeaves.size());
    trees.synced = int(syncedLeaves.size());
    const auto notSynced = [&](const LocalObjectEntity& leaf) { return !syncedLeaves.contains(leaf.id()); };
    for (const auto& node : raw)
        trees.anyUnsynced = markOver(node, notSynced, trees.rawOverUnsynced) || trees.anyUnsynced;
    for (const auto& node : remote)
        markOver(node, hasUrl, trees.remoteOverSynced);
    return trees;
}

SyncOverview SyncOverviewIndex::of(const PhotoSelectionData& data)
{
    const LocalObjectList& raw = data.project.rawFiles();
    const RemoteObjectList& remote = data.project.remoteFiles();
    if (!m_trees || !m_trees->raw.isSharedWith(raw) || !m_trees->remote.isSharedWith(remote))
        m_trees = index(raw, remote);

    SyncOverview result;
    result.total = m_trees->total;
    result.synced = m_trees->synced;
    result.selected = int(data.selectedFileIds.size());
    if (data.isLoading || data.progress.has_value())
        return result;
    result.canSyncAll = m_trees->anyUnsynced;
    result.canUnSyncAll = m_trees->synced > 0;
    result.canSyncSelected = anySelected(data.selectedFileIds, m_trees->rawOverUnsynced);
    result.canUnSyncSelected = anySelected(data.selectedFileIds, m_trees->remoteOverSynced);
    return result;
}

} // namespace kv::photo_selection
