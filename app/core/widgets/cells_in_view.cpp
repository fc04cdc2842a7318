/*
 * Walks a view's rows from the first visible cell and schedules a repaint of just those viewport
 * areas whose row the caller's predicate picks.
 */
#include "core/widgets/cells_in_view.h"

#include <QAbstractItemView>

namespace kv::core {

void repaintCellsInView(QAbstractItemView* view, const std::function<bool(int row)>& shows)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    const QRect visible = view->viewport()->rect();
    // Where no item lies at that corner, the walk starts at row 0.
    const QModelIndex first = view->indexAt(QPoint(1, 1));
    for (int row = first.isValid() ? first.row() : 0; row < model->rowCount(); ++row) {
        const QRect cell = view->visualRect(model->index(row, 0));
        // Stopping here relies on later rows lying further down or right.
        if (cell.top() > visible.bottom() || cell.left() > visible.right())
            break;
        if (cell.intersects(visible) && shows(row))
            view->viewport()->update(cell);
    }
}

} // namespace kv::core
