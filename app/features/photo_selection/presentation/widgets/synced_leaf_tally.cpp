#include "features/photo_selection/presentation/widgets/synced_leaf_tally.h"

#include <algorithm>

namespace kv::photo_selection {

void SyncedLeafTally::follow(const RemoteObjectList& tree)
{
    followList(m_tree, tree);
    m_tree = tree;
}

void SyncedLeafTally::followList(const RemoteObjectList& before, const RemoteObjectList& after)
{
    if (before.isSharedWith(after))
        return;
    const qsizetype common = std::min(before.size(), after.size());
    for (qsizetype i = 0; i < common; ++i)
        followNode(before[i], after[i]);
    for (qsizetype i = common; i < before.size(); ++i)
        tally(before[i], -1);
    for (qsizetype i = common; i < after.size(); ++i)
        tally(after[i], +1);
}

void SyncedLeafTally::followNode(const RemoteObjectEntity& before, const RemoteObjectEntity& after)
{
    if (before.isSameNodeAs(after))
        return;
    if (isBranch(before) && isBranch(after)) {
        followList(*before.children(), *after.children());
        return;
    }
    tally(before, -1);
    tally(after, +1);
}

void SyncedLeafTally::tally(const RemoteObjectEntity& node, int step)
{
    if (isBranch(node)) {
        for (const RemoteObjectEntity& child : *node.children())
            tally(child, step);
        return;
    }
    if (!hasUrl(node))
        return;
    const auto entry = m_leaves.find(node.id());
    if (entry == m_leaves.end()) {
        m_leaves.insert(node.id(), step);
    } else if ((*entry += step) == 0) {
        m_leaves.erase(entry);
    }
}

} // namespace kv::photo_selection
