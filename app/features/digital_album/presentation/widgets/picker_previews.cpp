/*
 * Draws the picked files as a grid of square tiles and reports clicks on their remove buttons.
 * PickerPreviews holds the paths in a string list model and sizes the cells to the viewport;
 * PickerPreviewDelegate paints a cell, taking its picture from the shared thumbnail cache by path.
 * Both use removeRect, so the painted button and the clickable area are the same rectangle. A
 * removal is only signalled: the list stays as it is until setFiles is called again.
 */
#include "features/digital_album/presentation/widgets/picker_previews.h"

#include "core/theme/app_theme.h"
#include "core/widgets/local_thumbnail_cache.h"
#include "core/widgets/painted_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringListModel>

namespace kv::digital_album {
namespace {

constexpr int kColumns = 4;
// Half of it comes off each side of a cell, so it should stay even: with 7 the tile would come out
// a pixel larger than fitTiles planned.
constexpr int kGap = 6;
constexpr int kRemoveSide = 20;

} // namespace

PickerPreviews::PickerPreviews(QWidget* parent)
    : QListView(parent)
    , m_model(new QStringListModel(this))
{
    setObjectName(QStringLiteral("pickerPreviews"));
    setModel(m_model);
    setItemDelegate(new PickerPreviewDelegate(this));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSpacing(kGap / 2);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // A tile whose picture is not loaded yet is painted bare; this repaints the whole viewport
    // when a thumbnail arrives.
    connect(&core::LocalThumbnailCache::instance(), &core::LocalThumbnailCache::thumbnailReady, viewport(),
            qOverload<>(&QWidget::update));
}

void PickerPreviews::setFiles(const QStringList& files)
{
    m_model->setStringList(files);
    fitTiles();
}

void PickerPreviews::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    fitTiles();
}

void PickerPreviews::fitTiles()
{
    // The extra 1 keeps four cells narrower than the viewport: at 400 pixels, 375 / 4 = 93, and
    // four cells of 99 take 396. Below 121 pixels the floor of 24 sets the side.
    const int side = std::max(24, (viewport()->width() - kColumns * kGap - 1) / kColumns);
    setIconSize(QSize(side, side));
    setGridSize(QSize(side + kGap, side + kGap));
}

QRect PickerPreviews::removeButtonRect(int row) const
{
    return PickerPreviewDelegate::removeRect(visualRect(m_model->index(row)));
}

void PickerPreviews::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && removeButtonRect(index.row()).contains(event->position().toPoint())) {
        Q_EMIT removeRequested(index.row());
        return;
    }
    QListView::mousePressEvent(event);
}

QRect PickerPreviewDelegate::removeRect(const QRect& cell)
{
    const QRect tile = cell.adjusted(kGap / 2, kGap / 2, -kGap / 2, -kGap / 2);
    // QRect::right() is the last pixel inside, hence 2 here against 3 at the top: a 99-pixel cell
    // at 0,0 has its tile from 3 to 95 and the button from 73 to 92 across, which leaves three
    // pixels free above and to the right.
    return QRect(tile.right() - kRemoveSide - 2, tile.top() + 3, kRemoveSide, kRemoveSide);
}

QSize PickerPreviewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The square tile and its share of the gaps.
    return option.decorationSize + QSize(kGap, kGap);
}

void PickerPreviewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect tile = option.rect.adjusted(kGap / 2, kGap / 2, -kGap / 2, -kGap / 2);
    QPainterPath clip;
    clip.addRoundedRect(tile, 8, 8);
    painter->fillPath(clip, core::AppColors::panel);
    const qreal dpr = painter->device()->devicePixelRatioF();
    QImage picture;
    // The cache is asked in device pixels and the result is divided back: at a ratio of 2 a
    // 93-pixel tile asks for 186, and a 279 by 186 picture is drawn 139.5 by 93, centred, with the
    // clip cutting the overhang.
    const auto status = core::LocalThumbnailCache::instance().thumbnail(
        index.data().toString(), tile.size() * dpr, Qt::KeepAspectRatioByExpanding, &picture);
    if (status == core::LocalThumbnailCache::Status::Ready) {
        painter->setClipPath(clip);
        const QSizeF shown = QSizeF(picture.size()) / dpr;
        const QRectF target(tile.center().x() - shown.width() / 2, tile.center().y() - shown.height() / 2, shown.width(),
                            shown.height());
        painter->drawImage(target, picture);
        painter->setClipping(false);
    } else if (status == core::LocalThumbnailCache::Status::Failed) {
        core::paintedIcon(core::Glyph::Image, core::AppColors::mutedText, 20).paint(painter, tile);
    }
    // Remove button.
    const QRect remove = removeRect(option.rect);
    painter->setPen(Qt::NoPen);
    painter->setBrush(core::AppColors::error);
    painter->drawEllipse(remove);
    core::paintedIcon(core::Glyph::Close, Qt::white, 12).paint(painter, remove.adjusted(4, 4, -4, -4));
    // Position badge.
    const QString number = QString::number(index.row() + 1);
    painter->setFont(core::getNormalTextStyle(10, QFont::DemiBold).font);
    const int badgeWidth = std::max(18, painter->fontMetrics().horizontalAdvance(number) + 8);
    const QRect badge(tile.left() + 4, tile.bottom() - 20, badgeWidth, 16);
    painter->setBrush(QColor(0, 0, 0, 170));
    painter->drawRoundedRect(badge, 4, 4);
    painter->setPen(Qt::white);
    painter->drawText(badge, Qt::AlignCenter, number);
    painter->restore();
}

} // namespace kv::digital_album
