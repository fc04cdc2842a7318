/*
 * Paints a tile in layers, each over the last: thumbnail or icon, selection tint, name and size,
 * delete mark, then the frame. Most measures follow the tile's width within fixed limits, so the
 * same code serves both wide and narrow columns. Photo and selection are read from the grid model
 * at each paint, and the image is asked of the cache; while that is loading a spinner shows, until
 * the view repaints the tile. The static geometry helpers are also used by the view, which keeps
 * clicks and the cache budget in line with what is painted.
 */
#include "features/distribution/presentation/widgets/photo_item_delegate.h"

#include "core/theme/app_theme.h"
#include "core/widgets/elided_lines.h"
#include "core/widgets/network_image_cache.h"
#include "core/widgets/painted_icons.h"
#include "features/distribution/presentation/widgets/file_size_text.h"
#include "features/distribution/presentation/widgets/photo_grid_model.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kv::distribution {
namespace {

const QColor kTileBackground(0x12, 0x12, 0x12);

// Null when the view's model is of another type, such as a proxy; paint() then draws nothing.
const PhotoGridModel* gridModel(const QModelIndex& index)
{
    return qobject_cast<const PhotoGridModel*>(index.model());
}

void paintIcon(QPainter* painter, core::Glyph glyph, const QColor& color, const QRect& tile)
{
    // A third of the tile within limits: a 44 pixel tile gives 14, a 120 pixel tile gives 32
    // instead of 40.
    const int side = std::clamp(tile.width() / 3, 12, 32);
    const QRect box(tile.center().x() - side / 2, tile.center().y() - side / 2, side, side);
    core::paintedIcon(glyph, color, side).paint(painter, box);
}

void paintSpinner(QPainter* painter, const QRect& tile)
{
    const int side = std::clamp(tile.width() / 5, 8, 20);
    const QRect box(tile.center().x() - side / 2, tile.center().y() - side / 2, side, side);
    painter->setPen(QPen(core::AppColors::accent, 2, Qt::SolidLine, Qt::RoundCap));
    painter->setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, so this arc
    // starts at the top and leaves the upper right quarter open.
    painter->drawArc(box, 90 * 16, 270 * 16);
}

void paintBrokenImage(QPainter* painter, const QRect& tile)
{
    paintIcon(painter, core::Glyph::Image, core::AppColors::mutedText, tile);
    // The same box paintIcon() works out, so the stroke crosses the icon from corner to corner;
    // change both together.
    const int side = std::clamp(tile.width() / 3, 12, 32);
    const QRect box(tile.center().x() - side / 2, tile.center().y() - side / 2, side, side);
    painter->setPen(QPen(core::AppColors::error, 2));
    painter->drawLine(box.topLeft(), box.bottomRight());
}

void paintThumbnail(QPainter* painter, core::NetworkImageCache& thumbnails, const DistributionPhoto& photo,
                    const QRect& tile, qreal ratio)
{
    painter->fillRect(tile, kTileBackground);
    if (photo.thumbnailUrl.isEmpty()) {
        paintIcon(painter, core::Glyph::Image, core::AppColors::mutedText, tile);
        return;
    }
    QImage image;
    // The view sets its cache limit with the same thumbnailSize(), so the two agree on the pixels
    // one tile costs.
    switch (thumbnails.image(photo.thumbnailUrl, PhotoItemDelegate::thumbnailSize(tile, ratio), &image)) {
    case core::NetworkImageCache::Status::Ready:
        painter->drawImage(tile, image);
        break;
    case core::NetworkImageCache::Status::Loading:
        paintSpinner(painter, tile);
        break;
    case core::NetworkImageCache::Status::Failed:
        paintBrokenImage(painter, tile);
        break;
    }
}

void paintSelection(QPainter* painter, const QRect& tile)
{
    QColor tint = core::AppColors::accent;
    tint.setAlphaF(0.3);
    painter->fillRect(tile, tint);
    const int side = std::clamp(tile.width() / 3, 14, 32);
    const QRectF disc(tile.center().x() - side / 2.0, tile.center().y() - side / 2.0, side, side);
    painter->setPen(Qt::NoPen);
    painter->setBrush(core::AppColors::accent);
    painter->drawEllipse(disc);
    QPainterPath check;
    // The points are fractions of the disc's side: at 20 pixels the stroke runs from (5.6, 10.4)
    // through (8.8, 13.6) to (14.8, 7.2), measured from the disc's corner.
    check.moveTo(disc.left() + side * 0.28, disc.top() + side * 0.52);
    check.lineTo(disc.left() + side * 0.44, disc.top() + side * 0.68);
    check.lineTo(disc.left() + side * 0.74, disc.top() + side * 0.36);
    painter->setPen(QPen(Qt::white, std::max(1.5, side / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(check);
}

void paintInfo(QPainter* painter, const DistributionPhoto& photo, const QRect& tile)
{
    // Small tiles keep the name alone; below that nothing fits.
    if (tile.height() < 36)
        return;
    const int nameSize = tile.width() < 90 ? 8 : 10;
    // At most half the tile: a tile 44 pixels square wants 8 * 4 + 6 = 38 but gets 22, while one
    // 100 pixels square gets its full 46.
    const int band = std::min(tile.height() / 2, nameSize * 4 + 6);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 that makes the band end
    // exactly there.
    const QRect area(tile.left(), tile.bottom() - band + 1, tile.width(), band);
    // Runs upwards from dark to fully transparent, so the text has contrast and the band no hard
    // upper edge.
    QLinearGradient shade(area.bottomLeft(), area.topLeft());
    shade.setColorAt(0, QColor(0, 0, 0, 178));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    painter->fillRect(area, shade);
    const QRect text = area.adjusted(4, 0, -4, -3);
    QFont nameFont = core::getNormalTextStyle(nameSize, QFont::Medium).font;
    QFont sizeFont = core::getNormalTextStyle(nameSize - 1).font;
    const int sizeHeight = QFontMetrics(sizeFont).height();
    // Laid out from the bottom up: the size takes the last line and the name sits directly above
    // it.
    const QRect sizeRect(text.left(), text.bottom() - sizeHeight + 1, text.width(), sizeHeight);
    const int nameHeight = QFontMetrics(nameFont).height();
    const QRect nameRect(text.left(), sizeRect.top() - nameHeight, text.width(), nameHeight);
    painter->setFont(nameFont);
    painter->setPen(Qt::white);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      core::fileNameLines(photo.name, nameFont, nameRect.width(), 1).constFirst());
    painter->setFont(sizeFont);
    painter->setPen(QColor(255, 255, 255, 179));
    painter->drawText(sizeRect, Qt::AlignLeft | Qt::AlignVCenter, formatFileSize(photo.size));
}

void paintDeleteMark(QPainter* painter, const QRect& mark)
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(core::AppColors::error);
    painter->drawEllipse(mark);
    // Cutting 32% from each side leaves 36%: a 20 pixel mark holds a cross 7.2 pixels wide.
    const QRectF cross = QRectF(mark).adjusted(mark.width() * 0.32, mark.height() * 0.32, -mark.width() * 0.32,
                                               -mark.height() * 0.32);
    painter->setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter->drawLine(cross.topLeft(), cross.bottomRight());
    painter->drawLine(cross.topRight(), cross.bottomLeft());
}

} // namespace

PhotoItemDelegate::PhotoItemDelegate(core::NetworkImageCache* thumbnails, QObject* parent)
    : QStyledItemDelegate(parent), m_thumbnails(thumbnails)
{
}

QRect PhotoItemDelegate::tileRect(const QRect& cell)
{
    return cell.adjusted(0, 0, -kGap, -kGap);
}

// Takes the whole cell, as both paint() and the view's click test have it at hand, and removes the
// gap itself. For a cell 48 pixels wide at x = 0 the tile is 44, the side 14 and the inset 2, so
// the mark covers x = 28 to 41.
QRect PhotoItemDelegate::deleteMarkRect(const QRect& cell)
{
    const QRect tile = tileRect(cell);
    const int side = std::clamp(tile.width() / 4, 14, 24);
    const int inset = std::clamp(tile.width() / 20, 2, 6);
    return QRect(tile.right() - inset - side + 1, tile.top() + inset, side, side);
}

QSize PhotoItemDelegate::thumbnailSize(const QRect& tile, qreal devicePixelRatio)
{
    // In device pixels, so that the image stays sharp on dense screens: a 44 pixel tile at ratio 2
    // asks for 88.
    return tile.size() * devicePixelRatio;
}

QSize PhotoItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return option.rect.size();
}

void PhotoItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const PhotoGridModel* model = gridModel(index);
    if (!model)
        return;
    const DistributionPhoto& photo = model->photoAt(index.row());
    const bool selected = model->isSelected(index.row());
    const QRect tile = tileRect(option.rect);
    const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;

    // The painter is shared with the other cells, so its clip, pen and font must be put back at
    // the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(tile), kRadius, kRadius);
    // The clip rounds the corners of the layers below, which are filled as plain rectangles.
    painter->setClipPath(clip);
    paintThumbnail(painter, *m_thumbnails, photo, tile, ratio);
    if (selected)
        paintSelection(painter, tile);
    // Comes after the tint, so the name and size are not coloured by it.
    paintInfo(painter, photo, tile);
    if (!model->selectionMode())
        paintDeleteMark(painter, deleteMarkRect(option.rect));
    // The frame is drawn unclipped, so the clip's edge cannot shave its outer side.
    painter->setClipping(false);
    const int frame = selected ? 2 : 1;
    painter->setPen(QPen(selected ? core::AppColors::accent : core::AppColors::border, frame));
    painter->setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so moving in by half its width keeps the frame inside the
    // tile: 1 pixel for the selected frame, 0.5 otherwise.
    const qreal inset = frame / 2.0;
    painter->drawRoundedRect(QRectF(tile).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);
    painter->restore();
}

} // namespace kv::distribution
