/*
 * Shows the gallery in one QListView whose tiles and rows, buttons included, are painted by a
 * delegate instead of being widgets. New items reset the model, and the reset makes the view
 * recompute its tile size and fixed height; the delegate reads that size and the mode back from
 * the view for sizeHint and paint. The same rectangle functions place the buttons for painting and
 * for clicks, so both stay in step. Pictures come from a shared cache that signals when one is
 * ready, and the cells showing it are repainted.
 */
#include "features/portfolio/presentation/sections/gallery_view.h"

#include "core/theme/app_theme.h"
#include "core/widgets/cells_in_view.h"
#include "core/widgets/network_image_cache.h"
#include "core/widgets/painted_icons.h"
#include "features/portfolio/presentation/sections/section_rules.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <cmath>

namespace kv::portfolio {
namespace {

constexpr int kButton = 28;
// In a row of 88 this leaves about 12 above and below, matching the left margin in paintRow.
constexpr int kThumb = 64;

QFont fontOf(double size, QFont::Weight weight = QFont::Normal)
{
    return core::getNormalTextStyle(size, weight).font;
}

void paintButton(QPainter* painter, const QRect& rect, const QPixmap& icon)
{
    QPainterPath circle;
    circle.addEllipse(QRectF(rect));
    painter->fillPath(circle, QColor(0, 0, 0, 150));
    // A pixmap's width is in device pixels, while the painter places it in logical ones. An icon
    // 32 pixels wide at ratio 2 covers 16, so it starts 32 / (2 * 2) = 8 left of the centre.
    painter->drawPixmap(rect.center().x() - icon.width() / (2 * int(icon.devicePixelRatio())),
                        rect.center().y() - icon.height() / (2 * int(icon.devicePixelRatio())), icon);
}

} // namespace

// The full reset matters beyond the model: modelReset is the signal that makes the view recompute
// its height for the new count.
void GalleryModel::setItems(QList<PortfolioGalleryItem> items)
{
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

int GalleryModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is an item, and items have no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

// A missing title is given as an empty string. The delegate paints from items() directly, so these
// roles do not change what is drawn.
QVariant GalleryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const PortfolioGalleryItem& item = m_items[index.row()];
    if (role == Qt::DisplayRole)
        return item.title.value_or(QString());
    if (role == Qt::UserRole)
        return item.id;
    return {};
}

GalleryView::GalleryView(QWidget* parent)
    : QListView(parent)
    , m_model(new GalleryModel(this))
{
    setObjectName(QStringLiteral("galleryView"));
    setModel(m_model);
    setItemDelegate(new GalleryDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bars off, none can appear and narrow the viewport from which relayout derives the
    // tile width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Lets the view take one size hint for all items, which holds because sizeHint depends on the
    // mode and tile size, not on the item.
    setUniformItemSizes(true);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setMouseTracking(true);
    setStyleSheet(QStringLiteral("QListView#galleryView { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_model, &QAbstractItemModel::modelReset, this, &GalleryView::relayout);
    // Grid is already the default of m_mode, but this call applies the matching list view settings
    // and gives m_tile its first value.
    setMode(Mode::Grid);
}

// Both branches set flow and wrapping outright, so nothing of the previous mode remains after a
// switch.
void GalleryView::setMode(Mode mode)
{
    m_mode = mode;
    if (mode == Mode::Grid) {
        setViewMode(QListView::IconMode);
        setFlow(QListView::LeftToRight);
        setWrapping(true);
    } else {
        setViewMode(QListView::ListMode);
        setFlow(QListView::TopToBottom);
        setWrapping(false);
        // An empty grid size makes the view use sizeHint again; otherwise the rows would keep the
        // tile grid's cell size.
        setGridSize(QSize());
    }
    setSpacing(0);
    // A mode change resets no model, so the new height has to be requested here.
    relayout();
}

// Five tiles a row with their gaps; the view is as tall as its rows.
void GalleryView::relayout()
{
    // The lower bound keeps tiles positive while the viewport has little or no width: at 100 a
    // tile is 99 / 5 - 8 = 11 wide.
    const int width = qMax(kColumns * 20, viewport()->width());
    // The grid rounds up, so 11 items take (11 + 4) / 5 = 3 rows.
    const int rows = m_mode == Mode::Grid ? int((m_model->rowCount() + kColumns - 1) / kColumns) : int(m_model->rowCount());
    int height = 0;
    if (m_mode == Mode::Grid) {
        // Each cell ends in its gap; the view wraps a row once its cells reach the last pixel.
        const int tileWidth = (width - 1) / kColumns - kGap;
        // For a width of 1000 a tile is 999 / 5 - 8 = 191 wide and 127 high. Five cells of 199
        // take 995, which stays short of the edge.
        m_tile = QSize(tileWidth, int(std::lround(tileWidth / 1.5)));
        setGridSize(QSize(tileWidth + kGap, m_tile.height() + kGap));
        // The last row needs no gap below it: three rows of 127 high tiles give 3 * 135 - 8 = 397.
        // Zero rows are handled apart, as the formula would give -8.
        height = rows == 0 ? 0 : rows * (m_tile.height() + kGap) - kGap;
    } else {
        m_tile = QSize(width, kRowHeight);
        height = rows == 0 ? 0 : rows * (kRowHeight + kGap) - kGap;
    }
    // This may resize the view and so enter relayout again through resizeEvent. The height follows
    // from the width and the row count, so the second pass asks for the same height and the
    // recursion stops.
    setFixedHeight(height + frameWidth() * 2);
    doItemsLayout();
}

void GalleryView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Kept to compare after relayout: a change of height alone leaves the tile size as it was and
    // needs no extra repaint.
    const QSize before = m_tile;
    relayout();
    if (before != m_tile)
        viewport()->update();
}

// visualRect gives the whole cell including its gap, the form that editRect and deleteRect expect.
QRect GalleryView::editButtonRect(int row) const
{
    return GalleryDelegate::editRect(visualRect(m_model->index(row)), m_mode);
}

QRect GalleryView::deleteButtonRect(int row) const
{
    return GalleryDelegate::deleteRect(visualRect(m_model->index(row)), m_mode);
}

// The buttons are only painted, so clicks are matched against their rectangles here. After a
// signal the method returns at once, since a slot may have reset the model and made the index
// stale. Other releases go to the base class.
void GalleryView::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton) {
        if (editButtonRect(index.row()).contains(event->position().toPoint())) {
            Q_EMIT editRequested(index.row());
            return;
        }
        if (deleteButtonRect(index.row()).contains(event->position().toPoint())) {
            Q_EMIT deleteRequested(index.row());
            return;
        }
    }
    QListView::mouseReleaseEvent(event);
}

GalleryDelegate::GalleryDelegate(GalleryView* view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
    // Only the cells showing that picture repaint.
    connect(&core::NetworkImageCache::instance(), &core::NetworkImageCache::imageReady, view, [view](const QString& url) {
        // Several items may share one url, and each of their visible cells matches. The view is
        // the connection's context, so the connection ends with it.
        core::repaintCellsInView(view, [view, &url](int row) { return view->galleryModel()->items()[row].imageUrl == url; });
    });
}

// The cell is the tile plus its gap and has to agree with the grid size set in relayout: a tile of
// 191 x 127 gives 199 x 135, and a list row is 96 high.
QSize GalleryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    const QSize tile = m_view->tileSize();
    return m_view->mode() == GalleryView::Mode::Grid ? tile + QSize(GalleryView::kGap, GalleryView::kGap)
                                                      : QSize(tile.width(), GalleryView::kRowHeight + GalleryView::kGap);
}

// Tiles have a gap on the right and below, rows only below, so the width of a row is left alone.
QRect GalleryDelegate::itemRect(const QRect& cell, GalleryView::Mode mode)
{
    if (mode == GalleryView::Mode::Grid)
        return cell.adjusted(0, 0, -GalleryView::kGap, -GalleryView::kGap);
    return cell.adjusted(0, 0, 0, -GalleryView::kGap);
}

// Places the left button of the pair, counted back from the item's right edge. In a tile spanning
// 0 to 190, edit covers 124 to 151 and delete 156 to 183. Rows centre the pair vertically instead
// of keeping it at the top.
QRect GalleryDelegate::editRect(const QRect& cell, GalleryView::Mode mode)
{
    const QRect item = itemRect(cell, mode);
    if (mode == GalleryView::Mode::Grid)
        return QRect(item.right() - 2 * kButton - 10, item.top() + 6, kButton, kButton);
    return QRect(item.right() - 2 * kButton - 16, item.center().y() - kButton / 2, kButton, kButton);
}

QRect GalleryDelegate::deleteRect(const QRect& cell, GalleryView::Mode mode)
{
    return editRect(cell, mode).translated(kButton + 4, 0);
}

void GalleryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto& items = m_view->galleryModel()->items();
    // The delegate indexes the list itself, so a row beyond its end is dropped before the painter
    // is touched.
    if (index.row() >= items.size())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = itemRect(option.rect, m_view->mode());
    if (m_view->mode() == GalleryView::Mode::Grid)
        paintTile(painter, rect, items[index.row()]);
    else
        paintRow(painter, rect, items[index.row()]);
    painter->restore();
}

// The filled frame is the placeholder: with a status other than Ready or Failed nothing is drawn
// over it, and imageReady repaints the cell later.
void GalleryDelegate::paintPicture(QPainter* painter, const QRect& rect, const QString& url, int radius) const
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect), radius, radius);
    painter->fillPath(frame, core::AppColors::border);
    QImage picture;
    // A url that cannot be loaded never reaches the cache and counts as failed. The size asked for
    // is in device pixels: 191 x 127 at ratio 2 becomes 382 x 254, which keeps the picture sharp.
    const auto status = isLoadableImageUrl(url) ? core::NetworkImageCache::instance().image(
                                                      url, rect.size() * m_view->devicePixelRatioF(), &picture)
                                                : core::NetworkImageCache::Status::Failed;
    if (status == core::NetworkImageCache::Status::Ready) {
        // The clip rounds the picture's corners and must be undone, or it would also cut what the
        // caller paints next.
        painter->save();
        painter->setClipPath(frame);
        painter->drawImage(rect, picture);
        painter->restore();
    } else if (status == core::NetworkImageCache::Status::Failed) {
        // A third of the height within 16 to 36: a 64 thumbnail gets 21, while a tile 127 high
        // would give 42 and is held at 36.
        const int size = qBound(16, rect.height() / 3, 36);
        painter->drawPixmap(rect.center().x() - size / 2, rect.center().y() - size / 2,
                            core::paintedPixmap(core::Glyph::BrokenImage, core::AppColors::mutedText, size));
    }
}

void GalleryDelegate::paintTile(QPainter* painter, const QRect& rect, const PortfolioGalleryItem& item) const
{
    paintPicture(painter, rect, item.imageUrl, 8);
    // A dark fade at the bottom keeps the title readable on light pictures.
    QLinearGradient fade(rect.bottomLeft() - QPoint(0, rect.height() / 2), rect.bottomLeft());
    fade.setColorAt(0, QColor(0, 0, 0, 0));
    fade.setColorAt(1, QColor(0, 0, 0, 180));
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect), 8, 8);
    painter->save();
    painter->setClipPath(frame);
    // Covers the whole tile, yet darkens only the lower half: above its starting point the
    // gradient continues with its first colour, which is transparent.
    painter->fillRect(rect, fade);
    painter->restore();
    if (item.title) {
        painter->setPen(Qt::white);
        painter->setFont(fontOf(12, QFont::DemiBold));
        // The width leaves 28 free on the right, so a long title is elided before it reaches the
        // drag mark.
        const QRect titleRect(rect.left() + 8, rect.bottom() - 24, rect.width() - 36, 20);
        painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(*item.title, Qt::ElideRight, titleRect.width()));
    }
    if (item.category) {
        painter->setFont(fontOf(10, QFont::DemiBold));
        const int width = painter->fontMetrics().horizontalAdvance(*item.category) + 12;
        // At most half the tile, which keeps a long category away from the buttons: in a tile 191
        // wide the badge ends by 100 and the edit button starts at 124.
        const QRect badge(rect.left() + 6, rect.top() + 6, qMin(width, rect.width() / 2), 18);
        QPainterPath pill;
        pill.addRoundedRect(QRectF(badge), 9, 9);
        painter->fillPath(pill, core::AppColors::accent);
        painter->setPen(Qt::white);
        painter->drawText(badge, Qt::AlignCenter, painter->fontMetrics().elidedText(*item.category, Qt::ElideRight, badge.width() - 8));
    }
    // editRect and deleteRect take off the gap themselves, so it is added back first. Passing the
    // tile's own rectangle would draw the buttons 8 pixels away from where clicks are tested.
    const QRect cell = rect.adjusted(0, 0, GalleryView::kGap, GalleryView::kGap);
    paintButton(painter, editRect(cell, GalleryView::Mode::Grid), core::paintedPixmap(core::Glyph::Edit, Qt::white, 16));
    paintButton(painter, deleteRect(cell, GalleryView::Mode::Grid),
                core::paintedIcon(core::Glyph::Delete, core::AppColors::error, 16).pixmap(16, 16));
    // The drag mark has no action: the order is kept as stored.
    painter->drawPixmap(rect.right() - 22, rect.bottom() - 22, core::paintedPixmap(core::Glyph::DragHandle, QColor(255, 255, 255, 200), 18));
}

void GalleryDelegate::paintRow(QPainter* painter, const QRect& rect, const PortfolioGalleryItem& item) const
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect), 8, 8);
    painter->fillPath(frame, core::AppColors::panel);
    painter->setPen(core::AppColors::border);
    painter->drawPath(frame);
    const QRect thumb(rect.left() + 12, rect.center().y() - kThumb / 2, kThumb, kThumb);
    paintPicture(painter, thumb, item.imageUrl, 6);
    const QRect cell = rect.adjusted(0, 0, 0, GalleryView::kGap);
    const int textLeft = thumb.right() + 14;
    // The text stops 12 before the edit button. In a row 1000 wide it starts at 89 and the button
    // at 927, which leaves 927 - 12 - 89 = 826.
    const int textWidth = editRect(cell, GalleryView::Mode::List).left() - 12 - textLeft;
    int y = rect.top() + 10;
    painter->setPen(core::AppColors::primaryText);
    painter->setFont(fontOf(14, QFont::DemiBold));
    painter->drawText(QRect(textLeft, y, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(item.title.value_or(QStringLiteral("Untitled")), Qt::ElideRight, textWidth));
    y += 22;
    painter->setFont(fontOf(12));
    if (item.description) {
        painter->setPen(core::AppColors::secondaryText);
        const int lineHeight = painter->fontMetrics().lineSpacing();
        // The box holds two lines, and drawText clips what runs past it.
        painter->drawText(QRect(textLeft, y, textWidth, lineHeight * 2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                          *item.description);
        // Moves down by the height the text really takes, up to two lines, so the category follows
        // a one-line description closely. Without a description it sits right under the title.
        y += qMin(lineHeight * 2, painter->fontMetrics()
                                      .boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, *item.description)
                                      .height());
    }
    int x = textLeft;
    if (item.category) {
        const int width = painter->fontMetrics().horizontalAdvance(*item.category) + 14;
        const QRect pill(x, y + 2, width, 18);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(pill), 9, 9);
        painter->fillPath(shape, core::AppColors::border);
        painter->setPen(core::AppColors::primaryText);
        painter->drawText(pill, Qt::AlignCenter, *item.category);
        x = pill.right() + 10;
    }
    painter->setPen(core::AppColors::mutedText);
    // A long category can use up the text width; the bound then gives an empty box instead of a
    // negative width.
    painter->drawText(QRect(x, y + 2, qMax(0, textLeft + textWidth - x), 18), Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("Order: %1").arg(item.order));
    paintButton(painter, editRect(cell, GalleryView::Mode::List), core::paintedPixmap(core::Glyph::Edit, Qt::white, 16));
    paintButton(painter, deleteRect(cell, GalleryView::Mode::List),
                core::paintedIcon(core::Glyph::Delete, core::AppColors::error, 16).pixmap(16, 16));
}

} // namespace kv::portfolio
