// The skip test of a sync asks, for each file, whether the first node of its id in the uploaded
// tree is marked "SYNCED" with a URL. Walking the tree for that makes a sync of thousands of
// files cost the square of their count; this answers from the ids of the tree it last walked,
// and follows the files a sync places into it.
#pragma once

#include "features/photo_selection/data/models/remote_object_model.h"

#include <QHash>
#include <QString>

namespace kv::photo_selection {

class SyncedMarks {
public:
    // Whether the first node with that id, each node before its children, is marked synced by
    // another writer; walks `tree` again only when it is not the tree the marks were made from.
    bool isMarkedSynced(const RemoteObjectList& tree, const QString& id);
    // Whether some node of `tree`, a folder's or a file's, has that id; walks it as above.
    bool holds(const RemoteObjectList& tree, const QString& id);

    // `after` is `before` with the file node of that id placed in it. A new id keeps the marks;
    // the place of an id met before is not known here, so the next question walks `after`.
    void followPlacement(const RemoteObjectList& before, const RemoteObjectList& after, const QString& id);

private:
    // The marks for `tree`, made again when they are for another.
    const QHash<QString, bool>& marksFor(const RemoteObjectList& tree);

    RemoteObjectList m_tree; // shared with the tree the marks are for; any change to it detaches
    bool m_valid = false;
    QHash<QString, bool> m_firstIsMarked; // every id of the tree
};

} // namespace kv::photo_selection
