/*
 * Sizes the grid and its thumbnail budget from the window, and turns mouse presses into open,
 * delete and toggle requests. A left press on a tile records it and starts a timed wait; the
 * wait's end or the release, whichever comes first, decides the outcome. A completed hold sets
 * m_pressHandled, and the release that follows then requests nothing.
 */
#include "features/distribution/presentation/widgets/photo_grid_view.h"

#include "core/widgets/cells_in_view.h"
#include "core/widgets/network_image_cache.h"
#include "features/distribution/presentation/widgets/photo_grid_layout.h"
#include "features/distribution/presentation/widgets/photo_item_delegate.h"

#include <QMouseEvent>

#include <algorithm>
#include <limits>

namespace kv::distribution {

PhotoGridView::PhotoGridView(core::Sleep sleep, QWidget* parent)
    : core::WindowFollowingListView(parent)
    , m_model(new PhotoGridModel(this))
    // The fetched bytes are not kept: every thumbnail is shown at one size.
    , m_thumbnails(new core::NetworkImageCache(core::NetworkImageCache::Limits{.encodedBytes = 0}, this))
    , m_delegate(new PhotoItemDelegate(m_thumbnails, this))
    , m_sleep(std::move(sleep))
{
    setObjectName(QStringLiteral("photoGrid"));
    setModel(m_model);
    setItemDelegate(m_delegate);
    connect(m_thumbnails, &core::NetworkImageCache::imageReady, this, &PhotoGridView::repaintTilesOf);
}

void PhotoGridView::repaintTilesOf(const QString& url)
{
    // Only the tiles showing that thumbnail: a screen of them arrives one by one.
    core::repaintCellsInView(this, [this, &url](int row) { return m_model->photoAt(row).thumbnailUrl == url; });
}

int PhotoGridView::columnCount() const
{
    return photo_grid_layout::columns(window()->width());
}

QSize PhotoGridView::tileSize() const
{
    return PhotoItemDelegate::tileRect(QRect(QPoint(0, 0), gridSize())).size();
}

void PhotoGridView::updateGrid()
{
    const int windowWidth = window()->width();
    const int padding = photo_grid_layout::padding(windowWidth);
    const int gap = PhotoItemDelegate::kGap;
    // Each cell already ends in a 4 pixel gap, so padding 8 becomes margins of 8, 8, 4 and 4. This
    // must come before the viewport's width is read below, because it changes that width.
    const QMargins margins(padding, padding, padding - gap, padding - gap);
    if (viewportMargins() != margins)
        setViewportMargins(margins);
    const int columns = photo_grid_layout::columns(windowWidth);
    // Each cell keeps the gap on its right (the grid widget's margins take the last one back);
    // leave a pixel so the last column does not wrap.
    const int cell = std::max(PhotoItemDelegate::kGap + 1, (viewport()->width() - 1) / columns);
    // A viewport 780 pixels wide with 16 columns gives (780 - 1) / 16 = 48. The lower bound of
    // kGap + 1 leaves at least one pixel of tile and keeps the division below from dividing by
    // zero.
    const QSize grid(cell, cell);
    if (grid != gridSize())
        setGridSize(grid);
    const QSize thumbnail = PhotoItemDelegate::thumbnailSize(PhotoItemDelegate::tileRect(QRect(QPoint(0, 0), grid)),
                                                             devicePixelRatioF());
    // The two extra rows allow for those cut off at the top and bottom: 600 / 48 + 2 = 14.
    const int rowsInView = viewport()->height() / cell + 2;
    // Multiplied in 64 bits and capped afterwards, since the limit is passed as an int.
    const qint64 pixels = qint64(kScreensKept) * columns * rowsInView * thumbnail.width() * thumbnail.height();
    m_thumbnails->setDecodedPixelLimit(int(std::min<qint64>(pixels, std::numeric_limits<int>::max())));
}

void PhotoGridView::mousePressEvent(QMouseEvent* event)
{
    m_pressHandled = false;
    m_pressed = event->button() == Qt::LeftButton ? QPersistentModelIndex(indexAt(event->position().toPoint()))
                                                  : QPersistentModelIndex();
    if (m_pressed.isValid())
        watchLongPress();
    QListView::mousePressEvent(event);
}

void PhotoGridView::mouseReleaseEvent(QMouseEvent* event)
{
    // Taking the pressed tile and advancing the generation both disarm a wait still pending, so a
    // short tap cannot also count as a hold.
    const QPersistentModelIndex pressed = std::exchange(m_pressed, QPersistentModelIndex());
    m_presses.advance();
    const QModelIndex index = indexAt(event->position().toPoint());
    // The release must land on the tile that was pressed. A model reset in between invalidates the
    // persistent index, which drops the tap as well.
    if (event->button() == Qt::LeftButton && !m_pressHandled && index.isValid() && pressed == index) {
        // A copy, so it stays valid even if a connected slot replaces the model's list during the
        // signal.
        const DistributionPhoto photo = m_model->photoAt(index.row());
        if (m_model->selectionMode())
            Q_EMIT toggleRequested(photo.id);
        else if (PhotoItemDelegate::deleteMarkRect(visualRect(index)).contains(event->position().toPoint()))
            Q_EMIT deleteRequested(photo.id);
        else
            Q_EMIT openRequested(photo);
    }
    m_pressHandled = false;
    QListView::mouseReleaseEvent(event);
}

void PhotoGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a tap of its own.
    mousePressEvent(event);
}

QCoro::Task<void> PhotoGridView::watchLongPress()
{
    // Each press takes a new generation, so a wait left from an earlier press finds itself
    // outdated when it wakes.
    const core::AsyncGuard press(this, m_presses.advanced());
    co_await core::sleepOn(m_sleep, kLongPress);
    if (press.stillCurrent() && m_pressed.isValid())
        longPress();
}

void PhotoGridView::longPress()
{
    // Set before the mode is checked, so in selection mode the release after a hold does not
    // toggle either.
    m_pressHandled = true;
    // In selection mode a tap toggles, and holding does nothing.
    if (!m_model->selectionMode())
        Q_EMIT toggleRequested(m_model->photoAt(m_pressed.row()).id);
}

} // namespace kv::distribution
