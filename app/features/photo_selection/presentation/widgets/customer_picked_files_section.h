// The CUSTOMER PICKED panel: the open folder of the tree of what the client picked, as a grid
// of tiles that open with a double click, and the actions on the picks below it. Everything it
// shows comes from the container.
#pragma once

#include "features/photo_selection/presentation/bloc/photo_selection_state.h"

#include <QFrame>

class QBoxLayout;
class QPushButton;

namespace kv::photo_selection {

class FileTileGrid;
class FolderBrowser;
namespace panel_parts {
class FolderBar;
}

class CustomerPickedFilesSection : public QFrame {
    Q_OBJECT
public:
    explicit CustomerPickedFilesSection(QWidget* parent = nullptr);

    FileTileGrid* grid() const;
    // Everything between the header and what stands below the body.
    QWidget* body() const;
    panel_parts::FolderBar* folderBar() const;
    QWidget* header() const { return m_header; }
    // The actions on the picks below the body: "Export Selected Files" first, then the
    // hand-overs (stretch 1 each, so the export is twice as wide).
    QBoxLayout* actionRow() const { return m_actions; }
    // What stands below the body: the actions.
    QWidget* footer() const { return m_footer; }
    QPushButton* exportButton() const { return m_export; }
    // Narrow windows stack the actions, each across the whole width; so does a panel too
    // narrow to hold them side by side.
    void setNarrow(bool narrow);
    bool actionsStacked() const;
    bool showsSpinner() const;
    bool showsEmptyView() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeActions();
    int actionsWidthSideBySide() const;
    QWidget* buildHeader();
    QWidget* buildEmptyView();
    void render(const PhotoSelectionState& state);

    QWidget* m_header = nullptr;
    FolderBrowser* m_browser = nullptr;
    QWidget* m_footer = nullptr;
    QBoxLayout* m_actions = nullptr;
    QPushButton* m_export = nullptr;
    bool m_narrow = false;
};

} // namespace kv::photo_selection
