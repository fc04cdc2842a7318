// The distinct ids of an uploaded tree's leaves that have a URL, followed from one revision of the
// tree to the next. A sync places one file at a time into folders of thousands, and each placement
// leaves every node it did not touch shared with the revision before: only the lists it made anew
// are walked, node by node by identity.
#pragma once

#include "features/photo_selection/data/models/local_object_model.h"
#include "features/photo_selection/data/models/remote_object_model.h"

#include <QHash>
#include <QString>

namespace kv::photo_selection {

// A folder with entries; anything else counts as a leaf.
template <class Node> bool isBranch(const Node& node)
{
    return node.type() == LocalObjectModel::kFolderType && node.children().has_value();
}

inline bool hasUrl(const RemoteObjectEntity& node)
{
    return node.url() && !node.url()->isEmpty();
}

class SyncedLeafTally {
public:
    void follow(const RemoteObjectList& tree);
    int count() const { return int(m_leaves.size()); }
    bool contains(const QString& id) const { return m_leaves.contains(id); }

private:
    void followList(const RemoteObjectList& before, const RemoteObjectList& after);
    void followNode(const RemoteObjectEntity& before, const RemoteObjectEntity& after);
    // Counts the node's synced leaves in (+1) or out (-1).
    void tally(const RemoteObjectEntity& node, int step);

    RemoteObjectList m_tree;
    QHash<QString, int> m_leaves; // id -> how many synced leaves have it
};

} // namespace kv::photo_selection
