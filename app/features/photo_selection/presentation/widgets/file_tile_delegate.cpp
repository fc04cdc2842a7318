/*
 * Paints a file or folder as a rounded tile, with a picture or icon in the upper part and a
 * centred name and label below. paint works out the areas, paintPicture fills the upper one, and
 * drawLines the texts. nameLines and minimumTileHeight repeat the same insets, fonts and shares
 * outside of painting, so a change to the tile's geometry has to be made in all of them. Shaped
 * texts are kept between repaints, while thumbnails come from the shared cache.
 */
#include "features/photo_selection/presentation/widgets/file_tile_delegate.h"

#include "core/theme/app_theme.h"
#include "core/widgets/elided_lines.h"
#include "core/widgets/local_thumbnail_cache.h"
#include "core/widgets/network_image_cache.h"
#include "core/widgets/painted_icons.h"
#include "features/photo_selection/presentation/widgets/file_tile_model.h"

#include <QPainter>
#include <QPainterPath>
#include <QStaticText>

#include <algorithm>
#include <cmath>

namespace kv::photo_selection {
namespace {

// Blends channel by channel, with 0 giving the first colour and 1 the second. Alpha is not carried
// over, so the result is opaque.
QColor mix(const QColor& from, const QColor& to, double amount)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * amount),
                            float(from.greenF() + (to.greenF() - from.greenF()) * amount),
                            float(from.blueF() + (to.blueF() - from.blueF()) * amount));
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

constexpr int kNameLines = 2;
// The part of the tile's height down to the picture's lower edge, top inset included; the caption
// gets the other 0.4.
constexpr double kPictureShare = 0.6;
constexpr double kCaptionGap = 4;

double insetOf(bool compact)
{
    return compact ? 4 : 6;
}

QFont nameFontOf(bool compact)
{
    return core::getNormalTextStyle(compact ? 10 : 12, QFont::Medium).font;
}

QFont labelFontOf(bool compact)
{
    return core::getNormalTextStyle(compact ? 8 : 10).font;
}

QStaticText staticLine(const QString& text, const QFont& font)
{
    QStaticText line(text);
    // A file name may contain characters that look like markup; as plain text they are drawn as
    // they stand.
    line.setTextFormat(Qt::PlainText);
    line.setPerformanceHint(QStaticText::AggressiveCaching);
    // Shaped for the font that drawLines sets on the painter. With another font Qt would have to
    // lay the text out again while drawing.
    line.prepare(QTransform(), font);
    return line;
}

} // namespace

FileTileDelegate::FileTileDelegate(Kind kind, QObject* parent) : QStyledItemDelegate(parent), m_kind(kind) {}

QSize FileTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The same for all items, so the view's cells form an even grid whatever they hold.
    return m_cellSize;
}

QString FileTileDelegate::caption(const LocalObjectEntity& node)
{
    if (node.type() == LocalObjectModel::kFolderType)
        return QStringLiteral("%1 items").arg(node.children() ? node.children()->size() : 0);
    // Rounds halves up to whole KB: 1536 bytes give 1.5 + 0.5 and so 2 KB, while 500 bytes give 0
    // KB.
    return QStringLiteral("%1 KB").arg(static_cast<qint64>(std::floor(node.size() / 1024.0 + 0.5)));
}

// The gap is taken off the right and bottom alone, which is enough to part neighbouring tiles. The
// further 0.75 is half of the widest border, 1.5 when fully selected. A cell of 120 with a gap of
// 8 leaves a tile of 110.5.
QRectF FileTileDelegate::tileIn(const QRect& cell) const
{
    // The border's pen stays inside the cell.
    return QRectF(cell).adjusted(0, 0, -m_gap, -m_gap).adjusted(0.75, 0.75, -0.75, -0.75);
}

QStringList FileTileDelegate::nameLines(const QString& name) const
{
    // The same width paint gives the caption, so these are the line breaks the user sees. For a
    // tile of 110.5 with the normal inset of 6 it is 98.5.
    const double width = tileIn(QRect(QPoint(), m_cellSize)).width() - 2 * insetOf(m_compact);
    return core::fileNameLines(name, nameFontOf(m_compact), width, kNameLines);
}

int FileTileDelegate::minimumTileHeight(bool compact)
{
    // The caption's share of the tile holds two lines of the name and the label below them.
    const double caption = kCaptionGap + insetOf(compact) + kNameLines * QFontMetricsF(nameFontOf(compact)).height()
        + QFontMetricsF(labelFontOf(compact)).height();
    // The caption has 0.4 of the height, so its needs are divided by that: 51 gives 127.5, rounded
    // up to 128, and 130 with the extra 2. That extra covers the 1.5 which tileIn takes off for
    // the border. The gap between tiles is not included.
    return int(std::ceil(caption / (1 - kPictureShare))) + 2;
}

bool FileTileDelegate::hasThumbnail(const LocalObjectEntity& node)
{
    // Compared in lower case and with the leading dot, so ".JPG" counts as a picture and "jpg"
    // does not.
    const QString type = node.type().toLower();
    return type == QLatin1String(".jpg") || type == QLatin1String(".jpeg") || type == QLatin1String(".png");
}

QColor FileTileDelegate::folderColor() const
{
    return m_kind == Kind::Picked ? core::AppColors::success : core::AppColors::accent;
}

void FileTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The index must come straight from a FileTileModel; with a proxy model in between, nothing is
    // painted.
    const auto* model = qobject_cast<const FileTileModel*>(index.model());
    if (!model)
        return;
    const LocalObjectEntity& node = model->nodeAt(index.row());
    // An amount rather than a flag, so colours and border width can pass gradually between
    // unselected and selected. Picked tiles stay at 0 and never look selected.
    const double selected = m_kind == Kind::Raw ? index.data(FileTileModel::SelectionAmountRole).toDouble() : 0.0;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF tile = tileIn(option.rect);
    painter->setPen(QPen(mix(core::AppColors::border, core::AppColors::accent, selected), 0.5 + selected));
    // Any selection swaps the panel colour for a translucent accent that grows to an alpha of
    // 0.12.
    painter->setBrush(selected > 0 ? withAlpha(core::AppColors::accent, 0.12 * selected) : QColor(core::AppColors::panel));
    painter->drawRoundedRect(tile, 8, 8);

    const double inset = insetOf(m_compact);
    // Ends at 0.6 of the tile's height: in a tile 110.5 high it starts 6 down, is 60.3 high and
    // ends at 66.3, and the caption begins 4 below that.
    const QRectF picture(tile.left() + inset, tile.top() + inset, tile.width() - 2 * inset,
                         tile.height() * kPictureShare - inset);
    paintPicture(painter, picture, node);

    const QRectF caption(tile.left() + inset, picture.bottom() + kCaptionGap, tile.width() - 2 * inset,
                         tile.bottom() - picture.bottom() - kCaptionGap - inset);
    const QFont nameFont = nameFontOf(m_compact);
    const QFont labelFont = labelFontOf(m_compact);
    const QColor nameColor = m_kind == Kind::Picked ? core::AppColors::secondaryText
                                                     : mix(core::AppColors::primaryText, core::AppColors::secondaryText, selected);
    painter->setPen(nameColor);
    const double labelHeight = QFontMetricsF(labelFont).height();
    drawLines(painter, caption.adjusted(0, 0, 0, -labelHeight), node.name(), nameFont, true);
    painter->setPen(mix(core::AppColors::mutedText, core::AppColors::accent, selected));
    // The label takes the last line of the caption and the name the space above it. The class name
    // is needed in the call because the local rectangle called caption hides the method.
    drawLines(painter, QRectF(caption.left(), caption.bottom() - labelHeight, caption.width(), labelHeight),
              FileTileDelegate::caption(node), labelFont, false);
    painter->restore();
}

// Tiles repaint whenever a thumbnail lands or the list scrolls; the shaped lines of each text are
// kept, so a repaint only draws them.
void FileTileDelegate::drawLines(QPainter* painter, const QRectF& area, const QString& text, const QFont& font,
                                 bool wrap) const
{
    // Holds what tells one layout from another here: area, font size, wrapping and the text. A
    // resized tile or a switch to compact thus shapes its lines anew. The text comes last, so
    // spaces or digits in a name cannot be taken for one of the numbers.
    const QString key = QStringLiteral("%1 %2 %3 %4 ")
                            .arg(int(area.width()))
                            .arg(int(area.height()))
                            .arg(font.pixelSize())
                            .arg(int(wrap))
        + text;
    QList<QStaticText>* lines = m_shapedLines.object(key);
    if (!lines) {
        lines = new QList<QStaticText>();
        // Without wrapping the text stays one line at its full length, which suits the short
        // labels.
        for (const QString& line : wrap ? core::fileNameLines(text, font, area.width(), kNameLines) : QStringList{text})
            lines->append(staticLine(line, font));
        m_shapedLines.insert(key, lines);
    }
    painter->setFont(font);
    const double lineHeight = QFontMetricsF(font).height();
    for (int i = 0; i < lines->size(); ++i) {
        const QStaticText& line = lines->at(i);
        const QSizeF size = line.size();
        painter->drawStaticText(QPointF(area.left() + (area.width() - size.width()) / 2,
                                        area.top() + i * lineHeight + (lineHeight - size.height()) / 2),
                                line);
    }
}

void FileTileDelegate::paintPicture(QPainter* painter, const QRectF& area, const LocalObjectEntity& node) const
{
    QPainterPath rounded;
    rounded.addRoundedRect(area, 6, 6);
    if (hasThumbnail(node)) {
        QImage image;
        // Asks for one fixed size whatever the tile measures, so resizing tiles changes the crop
        // and not the thumbnail requested.
        const auto status = core::LocalThumbnailCache::instance().thumbnail(
            node.localFilePath(), kThumbnailSize, Qt::KeepAspectRatioByExpanding, &image, this);
        painter->save();
        // drawImage fills a plain rectangle, so the clip rounds its corners. The save and restore
        // around it keep the clip from cutting off the caption, which is drawn next.
        painter->setClipPath(rounded);
        if (status == core::LocalThumbnailCache::Status::Ready) {
            const QSize target = area.size().toSize();
            // An area that rounds to nothing has no shape to crop to, so the thumbnail's own size
            // stands in.
            painter->drawImage(area, core::NetworkImageCache::coverCrop(image, target.isEmpty() ? kThumbnailSize : target));
        } else {
            // A picture still loading and one that failed look alike here: a plain rounded area,
            // without the document icon.
            painter->fillPath(rounded, core::AppColors::pageBackground);
        }
        painter->restore();
        return;
    }
    const bool folder = node.type() == LocalObjectModel::kFolderType;
    const QColor color = folder ? folderColor() : core::AppColors::mutedText;
    painter->fillPath(rounded, withAlpha(color, folder ? 0.12 : 0.06));
    const int iconSize = m_compact ? 32 : 40;
    // Steps back half the icon from the centre: an icon of 40 around a centre at 60 starts at 40.
    const QRect iconRect(int(area.center().x() - iconSize / 2.0), int(area.center().y() - iconSize / 2.0), iconSize,
                         iconSize);
    core::paintedIcon(folder ? core::Glyph::Folder : core::Glyph::Document, color, iconSize).paint(painter, iconRect);
}

} // namespace kv::photo_selection
