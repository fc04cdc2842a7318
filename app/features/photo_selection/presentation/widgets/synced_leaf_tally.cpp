/*
 * Keeps a count per id of the leaves with a URL by comparing the tree last followed with the new
 * one and applying only the differences. Lists and nodes shared by both are skipped, changed
 * folders are descended into, and whatever else differs is counted out and in through tally.
 */
#include "features/photo_selection/presentation/widgets/synced_leaf_tally.h"

namespace kv::photo_selection {

void SyncedLeafTally::follow(const RemoteObjectList& tree)
{
    followList(m_tree, tree);
    // Stored only after the walk, which still reads m_tree as the earlier revision.
    m_tree = tree;
}

void SyncedLeafTally::followList(const RemoteObjectList& before, const RemoteObjectList& after)
{
    if (before.isSharedWith(after))
        return;
    // Nodes of one id are paired in order; a node without a partner was taken out (a removal
    // shortens the list) or put in.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < before.size() && j < after.size()) {
        // From [a, b, c] to [a, c], b meets c with two nodes left against one, so b is counted out
        // and c pairs with c.
        if (before[i].isSameNodeAs(after[j]) || before[i].id() == after[j].id()) {
            followNode(before[i++], after[j++]);
        } else if (before.size() - i > after.size() - j) {
            tally(before[i++], -1);
        } else {
            tally(after[j++], +1);
        }
    }
    for (; i < before.size(); ++i)
        tally(before[i], -1);
    for (; j < after.size(); ++j)
        tally(after[j], +1);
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
        // An id at zero must go, since count() and contains() look only at which ids are present.
        m_leaves.erase(entry);
    }
}

} // namespace kv::photo_selection
