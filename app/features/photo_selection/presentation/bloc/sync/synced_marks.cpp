#include "features/photo_selection/presentation/bloc/sync/synced_marks.h"

#include <functional>

namespace kv::photo_selection {

bool SyncedMarks::isMarkedSynced(const RemoteObjectList& tree, const QString& id)
{
    if (!m_valid || !m_tree.isSharedWith(tree))
        rebuild(tree);
    return m_firstIsMarked.value(id, false);
}

void SyncedMarks::followPlacement(const RemoteObjectList& before, const RemoteObjectList& after, const QString& id)
{
    if (!m_valid || !m_tree.isSharedWith(before) || m_firstIsMarked.contains(id)) {
        m_valid = false;
        m_tree = RemoteObjectList();
        return;
    }
    m_tree = after;
    m_firstIsMarked.insert(id, false); // a sync places nodes it uploaded, never marked ones
}

void SyncedMarks::rebuild(const RemoteObjectList& tree)
{
    m_firstIsMarked.clear();
    const std::function<void(const RemoteObjectList&)> walk = [&](const RemoteObjectList& nodes) {
        for (const RemoteObjectEntity& node : nodes) {
            if (!m_firstIsMarked.contains(node.id()))
                m_firstIsMarked.insert(node.id(), node.status() == RemoteObjectModel::kStatusSynced && node.url());
            if (node.children())
                walk(*node.children());
        }
    };
    walk(tree);
    m_tree = tree;
    m_valid = true;
}

} // namespace kv::photo_selection
