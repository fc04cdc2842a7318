/*
 * Draws an album row by hand from the display text and the numbers the dialog stores under the
 * album_role roles. paint works inward from both ends of the card: the status mark at the left,
 * the arrow and the chip at the right, then the name and page count in the width that remains. One
 * status colour serves both the mark and the chip.
 */
#include "features/photo_selection/presentation/widgets/handover/album_list_delegate.h"

#include "core/theme/app_theme.h"
#include "core/widgets/painted_icons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kv::photo_selection::handover {
namespace {

using digital_album::AlbumStatus;

// A value outside the four, which a cast from stored item data can produce, falls past the switch
// and gets the draft glyph.
core::Glyph statusGlyph(AlbumStatus status)
{
    switch (status) {
    case AlbumStatus::draft:
        return core::Glyph::Edit;
    case AlbumStatus::generating:
        return core::Glyph::Refresh;
    case AlbumStatus::ready:
        return core::Glyph::Check;
    case AlbumStatus::shared:
        return core::Glyph::Share;
    }
    return core::Glyph::Edit;
}

} // namespace

// Falls back to the draft colour as statusGlyph falls back to the draft glyph, so the two stay
// matched.
QColor albumStatusColour(AlbumStatus status)
{
    switch (status) {
    case AlbumStatus::draft:
        return core::AppColors::mutedText;
    case AlbumStatus::generating:
        return core::AppColors::warning;
    case AlbumStatus::ready:
        return core::AppColors::success;
    case AlbumStatus::shared:
        return core::AppColors::accent;
    }
    return core::AppColors::mutedText;
}

// The dialog's showAlbums also reckons the list height in kRowHeight, so both must keep using the
// same constant.
QSize AlbumListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), kRowHeight};
}

void AlbumListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto status = AlbumStatus(index.data(album_role::status).toInt());
    // The view clears State_Enabled for an item without ItemIsEnabled, so a refused album is
    // dimmed and shows no hover.
    const bool enabled = option.state.testFlag(QStyle::State_Enabled);
    const bool hovered = enabled && option.state.testFlag(QStyle::State_MouseOver);
    const QColor colour = albumStatusColour(status);
    // Leaves 3 px above and below: a 64 px row holds a 58 px card, with 6 px between neighbouring
    // cards.
    const QRect card = option.rect.adjusted(0, 3, 0, -3);

    // The view goes on painting with this painter, so the opacity, brush and fonts set here must
    // be undone at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter->setOpacity(0.45);
    QPainterPath outline;
    // Half a pixel inward puts the 1 px antialiased border on whole pixels.
    outline.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter->fillPath(outline, hovered ? QColor(0x33, 0x33, 0x33) : core::AppColors::pageBackground);
    painter->setPen(hovered ? core::AppColors::accent : core::AppColors::border);
    painter->drawPath(outline);

    // The status mark in a tinted circle.
    const QRect markBox(card.left() + 12, card.center().y() - 18, 36, 36);
    QColor tint = colour;
    tint.setAlpha(45);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint);
    painter->drawEllipse(markBox);
    painter->drawPixmap(markBox.adjusted(8, 8, -8, -8), core::paintedIcon(statusGlyph(status), colour, 20).pixmap(20, 20));

    // The chip and the arrow at the far end.
    const QString chipText = digital_album::albumStatusName(status).toUpper();
    QFont chipFont = core::getNormalTextStyle(10, QFont::DemiBold).font;
    // The 16 px are the padding of both ends together: text 50 px wide gives a 66 px chip.
    const int chipWidth = QFontMetrics(chipFont).horizontalAdvance(chipText) + 16;
    const QRect arrowBox(card.right() - 32, card.center().y() - 9, 18, 18);
    const QRect chip(arrowBox.left() - 10 - chipWidth, card.center().y() - 11, chipWidth, 22);
    painter->setBrush(tint);
    painter->setPen(colour);
    painter->drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
    painter->setFont(chipFont);
    painter->drawText(chip, Qt::AlignCenter, chipText);
    painter->drawPixmap(arrowBox, core::paintedIcon(core::Glyph::ArrowForward, core::AppColors::secondaryText, 18).pixmap(18, 18));

    // Name over the page count, cut with an ellipsis before the chip.
    const int textLeft = markBox.right() + 12;
    // In a 400 px card starting at 0 the arrow begins at 367 and a 66 px chip at 291. Text begins
    // at 59, so 291 - 12 - 59 = 220 px remain. In a very narrow row the result would be negative,
    // hence the floor of 0.
    const int textWidth = std::max(0, chip.left() - 12 - textLeft);
    const QFont nameFont = core::getNormalTextStyle(14, QFont::DemiBold).font;
    const QFont countFont = core::getNormalTextStyle(12).font;
    painter->setFont(nameFont);
    painter->setPen(core::AppColors::primaryText);
    const QString name = QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth);
    painter->drawText(QRect(textLeft, card.top() + 10, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter, name);
    painter->setFont(countFont);
    painter->setPen(core::AppColors::secondaryText);
    painter->drawText(QRect(textLeft, card.top() + 32, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                      QString::number(index.data(album_role::pageCount).toInt()) + QStringLiteral(" pages"));
    painter->restore();
}

} // namespace kv::photo_selection::handover
