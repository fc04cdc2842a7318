// The CUSTOMER PICKED panel: the open folder of the tree of what the client picked, as a grid
// of tiles that open with a double click. Everything it shows comes from the container.
#pragma once

#include "features/photo_selection/presentation/bloc/photo_selection_state.h"

#include <QFrame>

class QHBoxLayout;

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
    panel_parts::FolderBar* folderBar() const;
    // Where the actions on the picks (export, hand-overs) go, below the header.
    QHBoxLayout* actionRow() const { return m_actions; }
    bool showsSpinner() const;
    bool showsEmptyView() const;

private:
    QWidget* buildHeader();
    QWidget* buildEmptyView();
    void render(const PhotoSelectionState& state);

    FolderBrowser* m_browser = nullptr;
    QHBoxLayout* m_actions = nullptr;
};

} // namespace kv::photo_selection
