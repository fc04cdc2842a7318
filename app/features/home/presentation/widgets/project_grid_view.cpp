/*
 * Shows projects as a wrapping grid whose cell size follows from the viewport width and the column
 * count. The delegate reports clicks by index, and the view turns each index into a project before
 * passing it on in its own signals. Pictures arrive later through the shared image cache, whose
 * signal repaints the cards waiting for them.
 */
#include "features/home/presentation/widgets/project_grid_view.h"

#include "core/widgets/cells_in_view.h"
#include "core/widgets/network_image_cache.h"
#include "core/widgets/page_parts.h"
#include "features/home/presentation/widgets/project_card_delegate.h"

#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>

namespace kv::home {

ProjectGridView::ProjectGridView(QWidget* parent)
    : QListView(parent)
    , m_model(new ProjectListModel(this))
    , m_delegate(new ProjectCardDelegate(this))
{
    core::setUpCardGrid(this, QStringLiteral("projectGrid"));
    setModel(m_model);
    setItemDelegate(m_delegate);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With the bar always shown, the viewport keeps its width, and so the cells their size,
    // however many projects there are.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(24);

    connect(m_delegate, &ProjectCardDelegate::openRequested, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT openRequested(m_model->projectAt(index.row()));
    });
    connect(m_delegate, &ProjectCardDelegate::menuRequested, this, &ProjectGridView::showMenu);
    // Only the cards showing that cover repaint.
    connect(&core::NetworkImageCache::instance(), &core::NetworkImageCache::imageReady, this, [this](const QString& url) {
        core::repaintCellsInView(this, [this, &url](int row) { return m_model->projectAt(row).imageUrl() == url; });
    });
}

void ProjectGridView::setColumnCount(int columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    updateGrid();
}

QSize ProjectGridView::cardSize() const
{
    const QSize grid = gridSize();
    return QSize(grid.width() - ProjectCardDelegate::kGap, grid.height() - ProjectCardDelegate::kGap);
}

void ProjectGridView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    updateGrid();
}

// A viewport 937 wide with 3 columns gives cells of 936 / 3 = 312, cards of 300 and a grid size of
// 312 by 112. The lower bounds rule out a division by zero and keep the card at least one pixel
// wide.
void ProjectGridView::updateGrid()
{
    // Each cell keeps the gap on its right, so `columns` cells fill the width exactly.
    // QListView wraps an item that would touch the right edge, so leave it a pixel.
    const int cellWidth = std::max(ProjectCardDelegate::kGap + 1, (viewport()->width() - 1) / std::max(1, m_columns));
    const int cardWidth = cellWidth - ProjectCardDelegate::kGap;
    const QSize grid(cellWidth, cardWidth / 3 + ProjectCardDelegate::kGap);
    if (grid != gridSize())
        setGridSize(grid);
}

void ProjectGridView::showMenu(const QModelIndex& index, const QPoint& globalPosition)
{
    if (!index.isValid())
        return;
    // A copy, which the actions capture by value, so they still name the clicked project if the
    // model gets a new list while the menu is open.
    const ProjectEntity project = m_model->projectAt(index.row());
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("projectCardMenu"));
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(QStringLiteral("Open")),
            &QAction::triggered, this, [this, project] { Q_EMIT openRequested(project); });
    connect(menu->addAction(QStringLiteral("Rename")),
            &QAction::triggered, this, [this, project] { Q_EMIT renameRequested(project); });
    menu->popup(globalPosition);
}

} // namespace kv::home
