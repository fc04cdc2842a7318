#include "features/photo_selection/presentation/widgets/file_tile_delegate.h"

#include "core/theme/app_theme.h"
#include "core/widgets/local_thumbnail_cache.h"
#include "core/widgets/network_image_cache.h"
#include "core/widgets/painted_icons.h"
#include "features/photo_selection/presentation/widgets/file_tile_model.h"

#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace kv::photo_selection {
namespace {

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

// The name in at most two lines, as many as the area holds, the last cut with an ellipsis, so a
// wrapped name never runs into the size label below it.
QStringList nameLines(const QRectF& area, const QString& name, const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qsizetype maxLines = std::clamp(qsizetype(area.height() / metrics.height()), qsizetype(1), qsizetype(2));
    QTextLayout layout(name, font);
    QTextOption wrap(Qt::AlignHCenter);
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < maxLines; line = layout.createLine()) {
        line.setLineWidth(area.width());
        lines << name.mid(line.textStart(), line.textLength());
        if (lines.size() == maxLines && line.textStart() + line.textLength() < name.size())
            lines.last() = metrics.elidedText(name.mid(line.textStart()), Qt::ElideRight, area.width());
    }
    layout.endLayout();
    for (QString& line : lines)
        line = line.trimmed();
    return lines;
}

QStaticText staticLine(const QString& text, const QFont& font)
{
    QStaticText line(text);
    line.setTextFormat(Qt::PlainText);
    line.setPerformanceHint(QStaticText::AggressiveCaching);
    line.prepare(QTransform(), font);
    return line;
}

} // namespace

FileTileDelegate::FileTileDelegate(Kind kind, QObject* parent) : QStyledItemDelegate(parent), m_kind(kind) {}

QSize FileTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return m_cellSize;
}

QString FileTileDelegate::caption(const LocalObjectEntity& node)
{
    if (node.type() == LocalObjectModel::kFolderType)
        return QStringLiteral("%1 items").arg(node.children() ? node.children()->size() : 0);
    return QStringLiteral("%1 KB").arg(static_cast<qint64>(std::floor(node.size() / 1024.0 + 0.5)));
}

bool FileTileDelegate::hasThumbnail(const LocalObjectEntity& node)
{
    const QString type = node.type().toLower();
    return type == QLatin1String(".jpg") || type == QLatin1String(".jpeg") || type == QLatin1String(".png");
}

QColor FileTileDelegate::folderColor() const
{
    return m_kind == Kind::Picked ? core::AppColors::success : core::AppColors::accent;
}

void FileTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const FileTileModel*>(index.model());
    if (!model)
        return;
    const LocalObjectEntity& node = model->nodeAt(index.row());
    const double selected = m_kind == Kind::Raw ? index.data(FileTileModel::SelectionAmountRole).toDouble() : 0.0;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF tile = QRectF(option.rect).adjusted(0, 0, -m_gap, -m_gap).adjusted(0.75, 0.75, -0.75, -0.75);
    painter->setPen(QPen(mix(core::AppColors::border, core::AppColors::accent, selected), 0.5 + selected));
    painter->setBrush(selected > 0 ? withAlpha(core::AppColors::accent, 0.12 * selected) : QColor(core::AppColors::panel));
    painter->drawRoundedRect(tile, 8, 8);

    const double inset = m_compact ? 4 : 6;
    const QRectF picture(tile.left() + inset, tile.top() + inset, tile.width() - 2 * inset, tile.height() * 0.6 - inset);
    paintPicture(painter, picture, node);

    const QRectF caption(tile.left() + inset, picture.bottom() + 4, tile.width() - 2 * inset,
                         tile.bottom() - picture.bottom() - 4 - inset);
    const QFont nameFont = core::getNormalTextStyle(m_compact ? 10 : 12, QFont::Medium).font;
    const QFont labelFont = core::getNormalTextStyle(m_compact ? 8 : 10).font;
    const QColor nameColor = m_kind == Kind::Picked ? core::AppColors::secondaryText
                                                     : mix(core::AppColors::primaryText, core::AppColors::secondaryText, selected);
    painter->setPen(nameColor);
    const double labelHeight = QFontMetricsF(labelFont).height();
    drawLines(painter, caption.adjusted(0, 0, 0, -labelHeight), node.name(), nameFont, true);
    painter->setPen(mix(core::AppColors::mutedText, core::AppColors::accent, selected));
    drawLines(painter, QRectF(caption.left(), caption.bottom() - labelHeight, caption.width(), labelHeight),
              FileTileDelegate::caption(node), labelFont, false);
    painter->restore();
}

// Tiles repaint whenever a thumbnail lands or the list scrolls; the shaped lines of each text are
// kept, so a repaint only draws them.
void FileTileDelegate::drawLines(QPainter* painter, const QRectF& area, const QString& text, const QFont& font,
                                 bool wrap) const
{
    const QString key = QStringLiteral("%1 %2 %3 %4 ")
                            .arg(int(area.width()))
                            .arg(int(area.height()))
                            .arg(font.pixelSize())
                            .arg(int(wrap))
        + text;
    QList<QStaticText>* lines = m_shapedLines.object(key);
    if (!lines) {
        lines = new QList<QStaticText>();
        for (const QString& line : wrap ? nameLines(area, text, font) : QStringList{text})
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
        const auto status = core::LocalThumbnailCache::instance().thumbnail(node.localFilePath(), kThumbnailSize,
                                                                            Qt::KeepAspectRatioByExpanding, &image);
        painter->save();
        painter->setClipPath(rounded);
        if (status == core::LocalThumbnailCache::Status::Ready) {
            const QSize target = area.size().toSize();
            painter->drawImage(area, core::NetworkImageCache::coverCrop(image, target.isEmpty() ? kThumbnailSize : target));
        } else {
            painter->fillPath(rounded, core::AppColors::pageBackground);
        }
        painter->restore();
        return;
    }
    const bool folder = node.type() == LocalObjectModel::kFolderType;
    const QColor color = folder ? folderColor() : core::AppColors::mutedText;
    painter->fillPath(rounded, withAlpha(color, folder ? 0.12 : 0.06));
    const int iconSize = m_compact ? 32 : 40;
    const QRect iconRect(int(area.center().x() - iconSize / 2.0), int(area.center().y() - iconSize / 2.0), iconSize,
                         iconSize);
    core::paintedIcon(folder ? core::Glyph::Folder : core::Glyph::Document, color, iconSize).paint(painter, iconRect);
}

} // namespace kv::photo_selection
