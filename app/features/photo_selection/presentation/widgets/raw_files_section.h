// The RAW FILES panel: the open folder of the project's local tree as a grid of tiles, the
// import, drop, delete and selection actions, the four sync actions (an un-sync that would take
// client picks asks first) and, while an operation runs, a progress overlay over the grid area.
// Everything it shows comes from the container.
#pragma once

#include "features/photo_selection/presentation/bloc/photo_selection_state.h"
#include "features/photo_selection/presentation/widgets/sync_overview.h"

#include <QFrame>

#include <memory>
#include <optional>

class QPushButton;

namespace kv::app {
class DropZoneTracker;
}

namespace kv::photo_selection {

class FileTileGrid;
class FolderBrowser;
class SyncProgressOverlay;
namespace panel_parts {
class FolderBar;
}

class RawFilesSection : public QFrame {
    Q_OBJECT
public:
    explicit RawFilesSection(QWidget* parent = nullptr);
    ~RawFilesSection() override;

    FileTileGrid* grid() const;
    // Everything between the header and what stands below the body.
    QWidget* body() const;
    // The title row above the body (its buttons wrap, so its height varies).
    QWidget* header() const { return m_header; }
    // The sync bar below the body (shown with a project).
    QWidget* syncBar() const { return m_syncBar; }
    panel_parts::FolderBar* folderBar() const;
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* syncAllButton() const { return m_syncAll; }
    QPushButton* syncSelectedButton() const { return m_syncSelected; }
    QPushButton* unSyncSelectedButton() const { return m_unSyncSelected; }
    QPushButton* unSyncAllButton() const { return m_unSyncAll; }
    bool showsSpinner() const;
    bool showsEmptyView() const;
    bool showsOverlay() const;

private:
    QWidget* buildHeader();
    QWidget* buildBrowser();
    QWidget* buildEmptyView();
    QWidget* buildSyncBar();
    void render(const PhotoSelectionState& state);
    // The uploaded tree of the container's latest data state; empty without one.
    RemoteObjectList remoteTree() const;
    // How many of the files the client picked, as the picked panel shows them; 0 without data.
    int pickedAmong(const RemoteObjectList& files) const;

    QWidget* m_header = nullptr;
    FolderBrowser* m_browser = nullptr;
    SyncProgressOverlay* m_overlay = nullptr;
    QWidget* m_syncBar = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_syncAll = nullptr;
    QPushButton* m_syncSelected = nullptr;
    QPushButton* m_unSyncSelected = nullptr;
    QPushButton* m_unSyncAll = nullptr;
    SyncOverviewIndex m_syncIndex;
    std::optional<bool> m_dropHighlight;
    std::unique_ptr<app::DropZoneTracker> m_dropZone;
};

} // namespace kv::photo_selection
