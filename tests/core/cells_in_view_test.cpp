/*
 * Scrolls a list view of 3000 rows in grid, list and strip layouts and checks that
 * repaintCellsInView hands its callback exactly the rows whose cells touch the viewport. The
 * expected set comes from rowsInView, which measures every row's rectangle. Both sets are taken at
 * the same scroll position, after the event loop has settled.
 */
#include "core/widgets/cells_in_view.h"

#include "test_wait.h"

#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include <gtest/gtest.h>

#include <set>

using kv::core::repaintCellsInView;

namespace {

// The rows whose cells lie in the view, found the slow way.
std::set<int> rowsInView(QListView& view)
{
    std::set<int> rows;
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        if (view.visualRect(view.model()->index(row, 0)).intersects(view.viewport()->rect()))
            rows.insert(row);
    }
    return rows;
}

TEST(CellsInViewTest, OnlyTheCellsOnScreenAreAskedAboutWhereverTheViewIsScrolled)
{
    QStringList names;
    for (int i = 0; i < 3000; ++i)
        names << QStringLiteral("item %1").arg(i);
    QStringListModel model(names);
    const struct {
        const char* what;
        QListView::ViewMode mode;
        QListView::Flow flow;
        bool wrapping;
        double scrolledTo; // share of the scroll range
    } cases[] = {
        {"grid at its top", QListView::IconMode, QListView::LeftToRight, true, 0.0},
        {"grid in its middle", QListView::IconMode, QListView::LeftToRight, true, 0.5},
        {"grid at its end", QListView::IconMode, QListView::LeftToRight, true, 1.0},
        {"list in its middle", QListView::ListMode, QListView::TopToBottom, false, 0.5},
        {"strip in its middle", QListView::IconMode, QListView::LeftToRight, false, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QListView view;
        view.setViewMode(c.mode);
        view.setFlow(c.flow);
        view.setWrapping(c.wrapping);
        view.setUniformItemSizes(true);
        view.setGridSize(QSize(90, 40));
        view.setModel(&model);
        view.resize(600, 400);
        view.show();
        ASSERT_TRUE(kv::test::settle());
        // A wrapping grid grows downward, as does a top-to-bottom list, so both scroll vertically;
        // the unwrapped strip runs sideways.
        QScrollBar* bar = c.wrapping || c.flow == QListView::TopToBottom ? view.verticalScrollBar()
                                                                          : view.horizontalScrollBar();
        // The range is known only once the layout has settled, hence the wait before this. int()
        // drops the fraction: a maximum of 101 at 0.5 gives 50.
        bar->setValue(int(bar->maximum() * c.scrolledTo));
        ASSERT_TRUE(kv::test::settle());

        std::set<int> asked;
        repaintCellsInView(&view, [&asked](int row) {
            asked.insert(row);
            return false;
        });
        const std::set<int> expected = rowsInView(view);
        // Two empty sets would compare equal and prove nothing, so an empty view fails here.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(asked, expected);
    }
}

} // namespace
