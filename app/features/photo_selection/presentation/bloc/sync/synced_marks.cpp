/*
 * Keeps one hash of marks for the tree last asked about, so that repeated questions cost a lookup
 * and not a walk. A tree counts as the same only while it shares its list data with the kept copy.
 */
#include "features/photo_selection/presentation/bloc/sync/synced_marks.h"

namespace kv::photo_selection {
namespace {

// Each node before its children; an id keeps what its first node says.
void markFirstNodes(const RemoteObjectList& nodes, QHash<QString, bool>& marks)
{
    for (const RemoteObjectEntity& node : nodes) {
        if (!marks.contains(node.id()))
            marks.insert(node.id(), node.status() == RemoteObjectModel::kStatusSynced && node.url());
        if (node.children())
            markFirstNodes(*node.children(), marks);
    }
}

} // namespace

bool SyncedMarks::isMarkedSynced(const RemoteObjectList& tree, const QString& id)
{
    return marksFor(tree).value(id, false);
}

bool SyncedMarks::holds(const RemoteObjectList& tree, const QString& id)
{
    return marksFor(tree).contains(id);
}

void SyncedMarks::followPlacement(const RemoteObjectList& before, const RemoteObjectList& after, const QString& id)
{
    // Placing a node whose id is already known could change which node comes first, so the marks
    // are dropped and the next question walks the tree.
    if (!m_valid || !m_tree.isSharedWith(before) || m_firstIsMarked.contains(id)) {
        m_valid = false;
        m_tree = RemoteObjectList();
        return;
    }
    m_tree = after;
    m_firstIsMarked.insert(id, false); // a sync places nodes it uploaded, never marked ones
}

const QHash<QString, bool>& SyncedMarks::marksFor(const RemoteObjectList& tree)
{
    // Holding m_tree keeps its data alive, so an edited list must detach and is then seen as
    // another tree.
    if (!m_valid || !m_tree.isSharedWith(tree)) {
        m_firstIsMarked.clear();
        markFirstNodes(tree, m_firstIsMarked);
        m_tree = tree;
        m_valid = true;
    }
    return m_firstIsMarked;
}

} // namespace kv::photo_selection
