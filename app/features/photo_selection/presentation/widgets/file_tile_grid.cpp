#include "features/photo_selection/presentation/widgets/file_tile_grid.h"

#include "core/utils/app_functions.h"
#include "core/widgets/local_thumbnail_cache.h"
#include "features/photo_selection/presentation/widgets/photo_selection_layout.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace kv::photo_selection {

FileTileGrid::FileTileGrid(FileTileDelegate::Kind kind, QWidget* parent)
    : core::WindowFollowingListView(parent)
    , m_model(new FileTileModel(this))
    , m_delegate(new FileTileDelegate(kind, this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    if (kind == FileTileDelegate::Kind::Raw)
        m_model->setToolTip(QStringLiteral("Double click to open"));

    m_clickTimer.setSingleShot(true);
    connect(&m_clickTimer, &QTimer::timeout, this, &FileTileGrid::reportClick);
    // Only the tiles of that file repaint, not the whole view.
    const auto repaintTilesOf = [this](const QString& path) {
        for (int row : m_model->rowsOfPath(path)) {
            const QRect tile = visualRect(m_model->index(row));
            if (tile.intersects(viewport()->rect()))
                viewport()->update(tile);
        }
    };
    connect(&core::LocalThumbnailCache::instance(), &core::LocalThumbnailCache::thumbnailReady, this, repaintTilesOf);
    // A fling or a drag moves the bar many times in one event-loop turn; the tiles it passed are
    // settled once, after the burst.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (std::exchange(m_scrollSettlePending, true))
            return;
        QMetaObject::invokeMethod(this, &FileTileGrid::settleScroll, Qt::QueuedConnection);
    });
}

void FileTileGrid::settleScroll()
{
    m_scrollSettlePending = false;
    // Tiles scrolled away are not decoded. The tiles in view ask again as they paint, all of them:
    // a scroll repaints only the strip it uncovers.
    core::LocalThumbnailCache::instance().withdraw(m_delegate);
    viewport()->update();
}

void FileTileGrid::setNodes(const LocalObjectList& nodes, const QStringList& selectedIds)
{
    m_model->setNodes(nodes, selectedIds);
}

int FileTileGrid::columnCount() const
{
    return gridColumnCount(window()->width());
}

QSize FileTileGrid::tileSize() const
{
    const int gap = tileGap(windowClassOf(window()->width()));
    return gridSize() - QSize(gap, gap);
}

void FileTileGrid::updateGrid()
{
    const int windowWidth = window()->width();
    const WindowClass windowClass = windowClassOf(windowWidth);
    const int columns = gridColumnCount(windowWidth);
    const int gap = tileGap(windowClass);
    m_delegate->setGap(gap);
    const bool compact = windowClass == WindowClass::Narrow;
    m_delegate->setCompact(compact);
    // Each cell keeps the gap on its right; leave a pixel so the last column does not wrap.
    const int cellWidth = std::max(gap + 1, (viewport()->width() - 1) / columns);
    const int tileWidth = cellWidth - gap;
    const int tileHeight = std::max(int(tileWidth / tileAspect(windowClass)), FileTileDelegate::minimumTileHeight(compact));
    const QSize grid(cellWidth, tileHeight + gap);
    m_delegate->setCellSize(grid);
    if (grid != gridSize())
        setGridSize(grid);
}

void FileTileGrid::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton ? QPersistentModelIndex(indexAt(event->position().toPoint()))
                                                  : QPersistentModelIndex();
    QListView::mousePressEvent(event);
}

void FileTileGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && index == m_pressed) {
        m_pendingClick = index;
        m_pendingShift = event->modifiers().testFlag(Qt::ShiftModifier) || core::KeyboardTrackerService::isShiftKeyPressed();
        m_clickTimer.start(QApplication::doubleClickInterval());
    }
    m_pressed = QPersistentModelIndex();
    QListView::mouseReleaseEvent(event);
}

void FileTileGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Neither this press nor its release counts as a click.
    m_clickTimer.stop();
    m_pendingClick = QPersistentModelIndex();
    m_pressed = QPersistentModelIndex();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid())
        Q_EMIT tileDoubleClicked(m_model->nodeAt(index.row()));
    event->accept();
}

void FileTileGrid::reportClick()
{
    const QPersistentModelIndex index = std::exchange(m_pendingClick, QPersistentModelIndex());
    if (index.isValid())
        Q_EMIT tileClicked(m_model->nodeAt(index.row()), m_pendingShift);
}

} // namespace kv::photo_selection
