// The cells of a list or grid view that are on screen, for repainting only those that show a
// picture which has just arrived.
#pragma once

#include <functional>

class QAbstractItemView;

namespace kv::core {

// Repaints each cell in view whose row `shows` says yes to. Cells are walked in the view's
// order from the first one in view and the walk stops past its bottom or right edge, so a
// model of thousands of rows costs only a screenful.
void repaintCellsInView(QAbstractItemView* view, const std::function<bool(int row)>& shows);

} // namespace kv::core
