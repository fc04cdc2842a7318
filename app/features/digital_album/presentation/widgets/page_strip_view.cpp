/*
 * Shows an album's pages as a sideways row of tiles and turns mouse actions on them into requests.
 * The model holds the pages, the delegate paints them and owns the tile geometry, and the view
 * uses that same geometry for clicks, drops and the drop marker. The view does not reorder or
 * remove pages itself: it emits a signal, and a changed list comes in through setPages. Pictures
 * come from the shared image cache; a tile whose picture is still loading shows an arc and is
 * repainted once the cache reports it.
 */
#include "features/digital_album/presentation/widgets/page_strip_view.h"

#include "core/logging/log_categories.h"
#include "core/theme/app_theme.h"
#include "core/widgets/cells_in_view.h"
#include "core/widgets/network_image_cache.h"
#include "core/widgets/painted_icons.h"
#include "features/digital_album/presentation/widgets/album_view_rules.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace kv::digital_album {

void PageStripModel::setPages(const QList<AlbumPageEntity>& pages)
{
    beginResetModel();
    m_pages = pages;
    endResetModel();
}

int PageStripModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_pages.size());
}

QVariant PageStripModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_pages.size())
        return {};
    // A page without a file name in row 2 reads "Page 3".
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_pages[index.row()].fileName.value_or(QStringLiteral("Page %1").arg(index.row() + 1));
    return {};
}

PageTileDelegate::PageTileDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QSize PageTileDelegate::tileSize() const
{
    return m_narrow ? QSize(120, 80) : QSize(150, 100);
}

QSize PageTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The gap belongs to the cell, right of the tile: cells are 158 x 100, or 128 x 80 when
    // narrow. Code that needs the tile itself must start at the cell's top left and use tileSize.
    return tileSize() + QSize(kGap, 0);
}

QRect PageTileDelegate::removeRect(const QRect& cell) const
{
    const QRect tile(cell.topLeft(), tileSize());
    // Painting and mouse handling both use this rectangle, so the button drawn is the area that
    // reacts. For a wide tile at 0,0, right() is 149 and bottom() 99, which puts the 24 x 24
    // button at 121,71.
    return QRect(tile.right() - kRemoveSide - 4, tile.bottom() - kRemoveSide - 4, kRemoveSide, kRemoveSide);
}

std::optional<QString> PageTileDelegate::shownUrl(const AlbumPageEntity& page, QSize pixels) const
{
    const TileImageChoice choice = tileImageChoice(page);
    QImage unused;
    auto& cache = core::NetworkImageCache::instance();
    // Only the status counts here. An address that is still loading is kept as the answer; just a
    // failure moves on to the fallback.
    if (cache.image(choice.first, pixels, &unused) != core::NetworkImageCache::Status::Failed)
        return choice.first;
    if (choice.fallback) {
        // Painting calls this on each repaint, so without the set one broken thumbnail would flood
        // the log.
        if (!m_reported.contains(page.id + choice.first)) {
            m_reported.insert(page.id + choice.first);
            qCWarning(lcAlbum).noquote() << "Thumbnail load error for page " + page.id + ": " + cache.failure(choice.first);
        }
        if (cache.image(*choice.fallback, pixels, &unused) != core::NetworkImageCache::Status::Failed)
            return *choice.fallback;
    }
    if (!m_reported.contains(page.id + page.imageUrl)) {
        m_reported.insert(page.id + page.imageUrl);
        qCWarning(lcAlbum).noquote() << "Main image load error: " + cache.failure(page.imageUrl);
    }
    // paint draws the error icon for this answer.
    return std::nullopt;
}

void PageTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The pages are read straight from the strip's model, not through roles; with another model
    // nothing is drawn.
    const auto* model = qobject_cast<const PageStripModel*>(index.model());
    if (!model)
        return;
    const AlbumPageEntity& page = model->pages()[index.row()];
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect tile(option.rect.topLeft(), tileSize());
    QPainterPath clip;
    // The half-pixel inset puts the 1 pixel border stroke on whole pixels, so it stays crisp under
    // antialiasing.
    clip.addRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter->fillPath(clip, QColor(0x25, 0x25, 0x25));

    const qreal dpr = painter->device()->devicePixelRatioF();
    const int iconSide = m_narrow ? 16 : 20;
    const QRect centre(tile.center().x() - iconSide / 2, tile.center().y() - iconSide / 2, iconSide, iconSide);
    // Asked in device pixels, and with the same size as the drawing call below: a wide tile at
    // ratio 2 asks for 300 x 200.
    const std::optional<QString> url = shownUrl(page, tile.size() * dpr);
    QImage picture;
    if (!url) {
        core::paintedIcon(core::Glyph::Error, core::AppColors::mutedText, iconSide).paint(painter, centre);
    } else if (core::NetworkImageCache::instance().image(*url, tile.size() * dpr, &picture) ==
               core::NetworkImageCache::Status::Ready) {
        painter->setClipPath(clip);
        painter->drawImage(QRectF(tile), picture);
        // Clipping ends here so that it does not cut the border and badges drawn next.
        painter->setClipping(false);
    } else {
        // Loading: a small accent arc.
        painter->setPen(QPen(core::AppColors::accent, 2));
        // Qt counts angles in sixteenths of a degree: the arc starts at twelve o'clock and runs
        // clockwise for three quarters of a circle.
        painter->drawArc(centre, 90 * 16, -270 * 16);
    }
    // The border comes after the picture, which would otherwise cover its inner half.
    painter->setPen(QPen(core::AppColors::border, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(clip);

    // Page number and drag handle badges.
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 170));
    painter->setFont(core::getNormalTextStyle(10, QFont::DemiBold).font);
    const QString number = QString::number(index.row() + 1);
    // The badge grows with the number: digits 6 wide keep the minimum of 20, digits 20 wide give
    // 30.
    const QRect numberBadge(tile.left() + 5, tile.top() + 5, std::max(20, painter->fontMetrics().horizontalAdvance(number) + 10), 18);
    painter->drawRoundedRect(numberBadge, 4, 4);
    const QRect handleBadge(tile.right() - 23, tile.top() + 5, 18, 18);
    painter->drawRoundedRect(handleBadge, 4, 4);
    painter->setPen(Qt::white);
    painter->drawText(numberBadge, Qt::AlignCenter, number);
    // Six dots of 2 x 2 in two columns and three rows, centred in the 18 x 18 badge with 6 free at
    // the sides and 4 above and below.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col)
            painter->fillRect(QRectF(handleBadge.left() + 6 + col * 4, handleBadge.top() + 4 + row * 4, 2, 2), Qt::white);

    // Remove button.
    const QRect remove = removeRect(option.rect);
    painter->setPen(Qt::NoPen);
    painter->setBrush(core::AppColors::error);
    painter->drawEllipse(remove);
    core::paintedIcon(core::Glyph::Close, Qt::white, 14).paint(painter, remove.adjusted(5, 5, -5, -5));
    painter->restore();
}

PageStripView::PageStripView(QWidget* parent)
    : QListView(parent)
    , m_model(new PageStripModel(this))
    , m_delegate(new PageTileDelegate(this))
{
    setObjectName(QStringLiteral("pageStrip"));
    setModel(m_model);
    setItemDelegate(m_delegate);
    setFlow(QListView::LeftToRight);
    // dropIndexAt relies on a single row, in which each tile lies right of the one before.
    setWrapping(false);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // The scroll bar then counts pixels, which the 12-pixel steps in mouseMoveEvent need; counted
    // in items, each step would jump twelve tiles.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"
                                 "QScrollBar:horizontal { height: 6px; background: transparent; }"
                                 "QScrollBar::handle:horizontal { background: #4A4A4A; border-radius: 3px; }"
                                 "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }"));
    connect(&core::NetworkImageCache::instance(), &core::NetworkImageCache::imageReady, this,
            &PageStripView::repaintIfShown);
}

void PageStripView::repaintIfShown(const QString& url)
{
    core::repaintCellsInView(this, [this, &url](int row) {
        const AlbumPageEntity& page = m_model->pages()[row];
        const TileImageChoice choice = tileImageChoice(page);
        // Either address may be the one the tile waits for, so all candidates are compared. An
        // absent fallback equals no address.
        return choice.first == url || choice.fallback == url || page.imageUrl == url;
    });
}

void PageStripView::setPages(const QList<AlbumPageEntity>& pages, bool narrow)
{
    // Set first, because the height below follows from the tile size: 110, or 90 when narrow.
    m_delegate->setNarrow(narrow);
    // Room for the tiles and the thin scroll bar under them.
    setFixedHeight(m_delegate->tileSize().height() + 10);
    // An unchanged list skips the reset, which would make the view lay out all its cells again.
    if (pages != m_model->pages())
        m_model->setPages(pages);
    viewport()->update();
}

int PageStripView::dropIndexAt(QPoint viewportPoint) const
{
    int index = 0;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QRect cell = visualRect(m_model->index(row));
        // For wide tiles at 0, 158 and 316 the middles are 75, 233 and 391, so x = 240 gives 2.
        // The result runs from 0 to the row count, and an empty strip gives 0. visualRect already
        // includes the scroll offset.
        const int middle = cell.left() + m_delegate->tileSize().width() / 2;
        if (middle < viewportPoint.x())
            index = row + 1;
    }
    return index;
}

void PageStripView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    // Cleared before any return, so a press beside the tiles or with another button cannot
    // continue an earlier drag.
    m_pressedRow = -1;
    m_dragging = false;
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return QListView::mousePressEvent(event);
    if (m_delegate->removeRect(visualRect(index)).contains(point)) {
        // The request goes out on the press, and m_pressedRow stays -1 so that the following move
        // and release start no drag. The index is not used afterwards, as a receiver may change
        // the pages during the signal.
        Q_EMIT removeRequested(index.row());
        return;
    }
    m_pressedRow = index.row();
    m_pressPoint = point;
}

void PageStripView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressedRow < 0)
        return QListView::mouseMoveEvent(event);
    const QPoint point = event->position().toPoint();
    // A small tremble of the hand is no drag: with a start distance of 10, moving 6 across and 4
    // down just begins one. Once begun, it lasts until the release, even back at the start point.
    if (!m_dragging && (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
        m_dragging = true;
    if (m_dragging) {
        // Taken before the strip scrolls below, so it can be one step behind; the release works
        // out its own index.
        m_dropIndex = dropIndexAt(point);
        // Near an edge the strip scrolls, so far tiles can be reached.
        if (point.x() < 24)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - 12);
        else if (point.x() > viewport()->width() - 24)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + 12);
        viewport()->update();
    }
}

void PageStripView::mouseReleaseEvent(QMouseEvent* event)
{
    // The state is copied and cleared before the signal, so a receiver that changes the pages at
    // once finds no drag in progress.
    const int from = m_pressedRow;
    const bool dragged = m_dragging;
    m_pressedRow = -1;
    m_dragging = false;
    m_dropIndex = -1;
    viewport()->update();
    // The drop index still counts the dragged tile, so both `from` and `from + 1` mean that it
    // stays in its place.
    if (from >= 0 && dragged)
        Q_EMIT moveRequested(from, dropIndexAt(event->position().toPoint()));
    else
        QListView::mouseReleaseEvent(event);
}

void PageStripView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Qt sends this event in place of the second press, so a double click on the remove button
    // asks for one removal and opens nothing.
    if (index.isValid() && !m_delegate->removeRect(visualRect(index)).contains(event->position().toPoint()))
        Q_EMIT openRequested(index.row());
}

void PageStripView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (!m_dragging || m_dropIndex < 0)
        return;
    // Where the dragged tile would land.
    QPainter painter(viewport());
    int x = 0;
    if (m_model->rowCount() > 0) {
        // An index equal to the row count has no cell of its own, so the marker is placed after
        // the last tile. With three wide tiles, index 3 gives 316 + 150 + 4 = 470 and index 1
        // gives 158 - 4 = 154, both the middle of a gap.
        const int row = std::min(m_dropIndex, m_model->rowCount() - 1);
        const QRect cell = visualRect(m_model->index(row));
        x = m_dropIndex >= m_model->rowCount() ? cell.left() + m_delegate->tileSize().width() + PageTileDelegate::kGap / 2
                                               : cell.left() - PageTileDelegate::kGap / 2;
    }
    painter.fillRect(QRect(x - 2, 0, 4, m_delegate->tileSize().height()), core::AppColors::accent);
    // The dragged tile stays in its place during the drag; a translucent tint marks it.
    if (m_pressedRow >= 0) {
        const QRect dragged = visualRect(m_model->index(m_pressedRow));
        painter.fillRect(QRect(dragged.topLeft(), m_delegate->tileSize()), QColor(26, 188, 156, 60));
    }
}

} // namespace kv::digital_album
