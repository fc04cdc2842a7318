// What the page's summary and the raw panel's sync bar read from a data state: the raw leaves,
// the uploaded leaves with a URL, and which of the four sync actions make sense. Built once
// per published state, one walk over each tree, never on a repaint.
#pragma once

#include "features/photo_selection/presentation/bloc/photo_selection_state.h"

#include <QSet>
#include <QString>

namespace kv::photo_selection {

struct SyncOverview {
    QSet<QString> rawLeaves;
    QSet<QString> syncedLeaves;
    int selected = 0;
    bool canSyncAll = false;
    bool canSyncSelected = false;
    bool canUnSyncSelected = false;
    bool canUnSyncAll = false;

    int unsynced() const { return int(rawLeaves.size()) - int(syncedLeaves.size()); }

    // The four sync actions are all off while some operation runs or reports progress.
    static SyncOverview of(const PhotoSelectionData& data);
};

} // namespace kv::photo_selection
