/*
 * Works out the sync counts and the four action flags for a data state, keeping results between
 * calls and redoing them when a list no longer shares storage with the one they came from. The
 * counts come first, since they bring the tally of synced leaves up to date and the flags are
 * derived from that tally.
 */
#include "features/photo_selection/presentation/widgets/sync_overview.h"

namespace kv::photo_selection {
namespace {

// Leaves go into a set, so an id that occurs twice counts once, and a branch without children adds
// nothing.
void collectRaw(const LocalObjectEntity& node, QSet<QString>& out)
{
    if (!isBranch(node)) {
        out.insert(node.id());
        return;
    }
    for (const auto& child : *node.children())
        collectRaw(child, out);
}

int rawLeafCount(const LocalObjectList& raw)
{
    QSet<QString> leaves;
    for (const auto& node : raw)
        collectRaw(node, leaves);
    return int(leaves.size());
}

// Adds to `out` the id of every node that has a leaf for which `holds` is true at or below it;
// answers whether this node has one.
template <class Node, class Holds> bool markOver(const Node& node, const Holds& holds, QSet<QString>& out)
{
    bool found = false;
    if (!isBranch(node)) {
        found = holds(node);
    } else {
        // The recursive call stands left of the || on purpose: the other way round, the first hit
        // would skip the remaining siblings and their ids would be missing from the set.
        for (const auto& child : *node.children())
            found = markOver(child, holds, out) || found;
    }
    if (found)
        out.insert(node.id());
    return found;
}

// The sets hold folder ids as well as leaf ids, so a selected folder counts when a fitting leaf
// lies below it.
bool anySelected(const QStringList& selection, const QSet<QString>& ids)
{
    for (const QString& id : selection) {
        if (ids.contains(id))
            return true;
    }
    return false;
}

} // namespace

// Relies on m_synced already following this remote tree, as countsOf sees to.
SyncOverviewIndex::Actions SyncOverviewIndex::actionsOf(const LocalObjectList& raw, const RemoteObjectList& remote) const
{
    Actions actions;
    actions.raw = raw;
    actions.remote = remote;
    const auto notSynced = [this](const LocalObjectEntity& leaf) { return !m_synced.contains(leaf.id()); };
    for (const auto& node : raw)
        actions.anyUnsynced = markOver(node, notSynced, actions.rawOverUnsynced) || actions.anyUnsynced;
    for (const auto& node : remote)
        markOver(node, hasUrl, actions.remoteOverSynced);
    return actions;
}

SyncOverview SyncOverviewIndex::countsOf(const PhotoSelectionData& data)
{
    const LocalObjectList& raw = data.project.rawFiles();
    if (!m_raw || !m_raw->tree.isSharedWith(raw))
        m_raw = RawLeaves{raw, rawLeafCount(raw)};
    m_synced.follow(data.project.remoteFiles());

    SyncOverview result;
    result.total = m_raw->count;
    result.synced = m_synced.count();
    result.selected = int(data.selectedFileIds.size());
    return result;
}

SyncOverview SyncOverviewIndex::of(const PhotoSelectionData& data)
{
    SyncOverview result = countsOf(data);
    // Returning here also spares the tree walk for the many uploaded revisions that pass during a
    // sync.
    if (data.isLoading || data.progress.has_value())
        return result;
    const LocalObjectList& raw = data.project.rawFiles();
    const RemoteObjectList& remote = data.project.remoteFiles();
    if (!m_actions || !m_actions->raw.isSharedWith(raw) || !m_actions->remote.isSharedWith(remote))
        m_actions = actionsOf(raw, remote);
    result.canSyncAll = m_actions->anyUnsynced;
    result.canUnSyncAll = result.synced > 0;
    result.canSyncSelected = anySelected(data.selectedFileIds, m_actions->rawOverUnsynced);
    result.canUnSyncSelected = anySelected(data.selectedFileIds, m_actions->remoteOverSynced);
    return result;
}

} // namespace kv::photo_selection
