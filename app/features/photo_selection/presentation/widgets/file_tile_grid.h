// A panel's grid of tiles: one model/view list in wrapping flow, tiles made only for the cells
// in view. The column count follows the whole window's width. A click is reported once the
// double-click interval has passed without a second click, so a double click never selects.
#pragma once

#include "features/photo_selection/presentation/widgets/file_tile_delegate.h"
#include "features/photo_selection/presentation/widgets/file_tile_model.h"

#include "core/widgets/window_following_list_view.h"
#include <QPersistentModelIndex>
#include <QTimer>

namespace kv::photo_selection {

class FileTileGrid : public core::WindowFollowingListView {
    Q_OBJECT
public:
    FileTileGrid(FileTileDelegate::Kind kind, QWidget* parent = nullptr);

    FileTileModel* tileModel() const { return m_model; }
    const FileTileDelegate* tileDelegate() const { return m_delegate; }
    void setNodes(const LocalObjectList& nodes, const QStringList& selectedIds);
    // Columns for the current window width.
    int columnCount() const;
    // The tile size for the current width and column count.
    QSize tileSize() const;
    // A click waits for the double-click interval before it is reported.
    bool hasPendingClick() const { return m_clickTimer.isActive(); }

Q_SIGNALS:
    void tileClicked(const LocalObjectEntity& node, bool shift);
    void tileDoubleClicked(const LocalObjectEntity& node);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void updateGrid() override;
    void reportClick();
    void settleScroll();

    FileTileModel* m_model;
    FileTileDelegate* m_delegate;
    QTimer m_clickTimer;
    QPersistentModelIndex m_pressed;
    QPersistentModelIndex m_pendingClick;
    bool m_pendingShift = false;
    bool m_scrollSettlePending = false;
};

} // namespace kv::photo_selection
