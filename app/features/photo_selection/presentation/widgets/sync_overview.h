// What the page's summary and the raw panel's sync bar read from a data state: how many raw
// leaves there are and how many uploaded leaves have a URL, and which of the four sync actions
// make sense. The walks over both trees happen once per tree revision (a published state shares
// its trees with the container, and any change to a tree gives it a new top-level list); a new
// selection or busy flag costs only a look-up per selected id.
#pragma once

#include "features/photo_selection/presentation/bloc/photo_selection_state.h"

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
    // The four sync actions are all off while some operation runs or reports progress.
    SyncOverview of(const PhotoSelectionData& data);

private:
    struct Trees {
        // Held so the lists' storage stays theirs: the same storage is the same revision.
        LocalObjectList raw;
        RemoteObjectList remote;
        int total = 0;
        int synced = 0;
        bool anyUnsynced = false;
        // Ids of raw nodes with a leaf at or below them that has no uploaded copy with a URL,
        // and of uploaded nodes with a leaf at or below them that has a URL.
        QSet<QString> rawOverUnsynced;
        QSet<QString> remoteOverSynced;
    };
    static Trees index(const LocalObjectList& raw, const RemoteObjectList& remote);

    std::optional<Trees> m_trees;
};

} // namespace kv::photo_selection
