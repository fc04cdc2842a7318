// What the page's summary and the raw panel's sync bar read from a data state: how many raw
// leaves there are and how many uploaded leaves have a URL, and which of the four sync actions
// make sense. A published state shares its trees with the container, and any change to a tree
// gives it a new top-level list: the raw leaves are gathered once per raw revision, the synced
// ones follow each uploaded revision by what changed (a sync publishes one per file), and the
// actions, off while anything runs, are worked out once per pair of revisions when shown. A new
// selection or busy flag costs only a look-up per selected id.
#pragma once

#include "features/photo_selection/presentation/bloc/photo_selection_state.h"
#include "features/photo_selection/presentation/widgets/synced_leaf_tally.h"

#include <QSet>
#include <QString>

#include <optional>

namespace kv::photo_selection {

struct SyncOverview {
    int total = 0;
    int synced = 0;
    int selected = 0;
    bool canSyncAll = false;
    bool canSyncSelected = false;
    bool canUnSyncSelected = false;
    bool canUnSyncAll = false;

    int unsynced() const { return total - synced; }
};

class SyncOverviewIndex {
public:
    // The counts alone, every action off.
    SyncOverview countsOf(const PhotoSelectionData& data);
    // The four sync actions are all off while some operation runs or reports progress.
    SyncOverview of(const PhotoSelectionData& data);

private:
    // Lists are held so their storage stays theirs: the same storage is the same revision.
    struct RawLeaves {
        LocalObjectList tree;
        int count = 0;
    };
    struct Actions {
        LocalObjectList raw;
        RemoteObjectList remote;
        bool anyUnsynced = false;
        // Ids of raw nodes with a leaf at or below them that has no uploaded copy with a URL,
        // and of uploaded nodes with a leaf at or below them that has a URL.
        QSet<QString> rawOverUnsynced;
        QSet<QString> remoteOverSynced;
    };
    Actions actionsOf(const LocalObjectList& raw, const RemoteObjectList& remote) const;

    std::optional<RawLeaves> m_raw;
    SyncedLeafTally m_synced;
    std::optional<Actions> m_actions;
};

} // namespace kv::photo_selection
