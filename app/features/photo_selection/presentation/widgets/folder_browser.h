// The body both photo-selection panels share: a spinner until the project is there, then the
// open folder's bar over its tiles, or over the panel's own empty view when the folder has
// nothing. A double click opens a folder through the panel and previews a file.
#pragma once

#include "features/photo_selection/presentation/widgets/file_tile_delegate.h"

#include <QColor>
#include <QFrame>

#include <optional>

class QStackedLayout;

namespace kv::photo_selection {

class FileTileGrid;
namespace panel_parts {
class FolderBar;
}

class FolderBrowser : public QFrame {
    Q_OBJECT
public:
    // `emptyView` shows in place of the grid while the open folder is empty; the browser takes it.
    FolderBrowser(FileTileDelegate::Kind kind, const QColor& accent, QWidget* emptyView, QWidget* parent = nullptr);

    // The picked panel's empty view stands in place of the folder bar too.
    void setFolderBarHiddenWhenEmpty(bool hidden) { m_barHiddenWhenEmpty = hidden; }
    void showSpinner();
    void showFolder(const std::optional<LocalObjectEntity>& folder, const QStringList& selectedIds);

    FileTileGrid* grid() const { return m_grid; }
    panel_parts::FolderBar* folderBar() const { return m_folderBar; }
    // Everything below the folder bar: the grid or the empty view.
    QWidget* gridArea() const { return m_area; }
    bool showsSpinner() const;
    bool showsEmptyView() const;

Q_SIGNALS:
    void folderOpened(const QString& folderId);

private:
    void openTile(const LocalObjectEntity& node);

    QColor m_accent;
    bool m_barHiddenWhenEmpty = false;
    QStackedLayout* m_bodyPages = nullptr;
    QStackedLayout* m_contentPages = nullptr;
    panel_parts::FolderBar* m_folderBar = nullptr;
    QWidget* m_area = nullptr;
    FileTileGrid* m_grid = nullptr;
};

} // namespace kv::photo_selection
