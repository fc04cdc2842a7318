/*
 * Draws each project as a card inside its grid cell and turns left mouse releases on it into open
 * or menu requests. The static rectangle functions derive the geometry from the cell alone, and
 * painting, text layout and hit testing share them, so what is drawn and what can be clicked stay
 * in step. Painting asks the shared image cache for the picture, which may still be loading; the
 * card then shows a plain square until a later repaint.
 */
#include "features/home/presentation/widgets/project_card_delegate.h"

#include "core/theme/app_theme.h"
#include "core/widgets/elided_lines.h"
#include "core/widgets/network_image_cache.h"
#include "features/home/presentation/widgets/project_list_model.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kv::home {
namespace {

constexpr int kPadding = 16;
constexpr int kMenuButton = 32;
constexpr double kRadius = 8;
constexpr int kNameGap = 4;
constexpr int kUpdateLineLimit = 3;

core::NormalTextStyle nameStyle()
{
    return core::getNormalTextStyle(14, QFont::DemiBold, core::AppColors::primaryText);
}

core::NormalTextStyle updateStyle()
{
    return core::getNormalTextStyle(12, QFont::Normal, core::AppColors::mutedText);
}

// Gives the studio picture when the row has no URL or its load failed, and a null image while it
// is loading. paint() recognises the loading case by that null image.
QImage pictureFor(const QModelIndex& index, QSize pixelSize)
{
    const QString url = index.data(ProjectListModel::ImageUrlRole).toString();
    if (url.isEmpty())
        return core::NetworkImageCache::studioPicture(pixelSize);
    QImage image;
    switch (core::NetworkImageCache::instance().image(url, pixelSize, &image)) {
    case core::NetworkImageCache::Status::Ready:
        return image;
    case core::NetworkImageCache::Status::Loading:
        return {};
    case core::NetworkImageCache::Status::Failed:
        break;
    }
    return core::NetworkImageCache::studioPicture(pixelSize);
}

} // namespace

ProjectCardDelegate::ProjectCardDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

// A cell of 312 by 112 gives a card of 300 by 100 with the same top left corner.
QRect ProjectCardDelegate::cardRect(const QRect& cell)
{
    return cell.adjusted(0, 0, -kGap, -kGap);
}

QRect ProjectCardDelegate::menuButtonRect(const QRect& cell)
{
    const QRect card = cardRect(cell);
    // QRect::right() is the last pixel inside, so a card 300 wide at x 0 has right() 299 and the
    // button starts at 299 - 8 - 32 = 259.
    return QRect(card.right() - kPadding / 2 - kMenuButton, card.center().y() - kMenuButton / 2, kMenuButton,
                 kMenuButton);
}

QRect ProjectCardDelegate::pictureRect(const QRect& cell)
{
    const QRect card = cardRect(cell);
    return QRect(card.left() + kPadding, card.center().y() - kPictureSize / 2, kPictureSize, kPictureSize);
}

ProjectCardDelegate::TextLayout ProjectCardDelegate::layOutTexts(const QRect& cell, const QString& name,
                                                                  const QString& lastUpdated)
{
    const QRect card = cardRect(cell);
    // The + 1 steps past the picture's last pixel: on a card at x 0 the picture covers 16 to 87,
    // so the texts start at 88 + 16 = 104.
    const int left = pictureRect(cell).right() + 1 + kPadding;
    // On a card 300 wide this leaves 259 - 4 - 104 = 151 pixels. The floor of 1 keeps the width
    // positive on cards too narrow for picture and button together.
    const int width = std::max(1, menuButtonRect(cell).left() - 4 - left);
    const QFontMetrics nameMetrics(nameStyle().font);
    const QFontMetrics updateMetrics(updateStyle().font);

    TextLayout result;
    result.name = nameMetrics.elidedText(name, Qt::ElideRight, width);
    result.updateLines = core::elidedLines(lastUpdated, updateStyle().font, width, kUpdateLineLimit);
    const int lineHeight = updateMetrics.height();
    const int blockHeight = nameMetrics.height() + kNameGap + int(result.updateLines.size()) * lineHeight;
    // The name, the gap and the update lines are centred as one block, so the name sits higher the
    // more lines the update takes.
    int top = card.top() + (card.height() - blockHeight) / 2;
    result.nameRect = QRect(left, top, width, nameMetrics.height());
    top += nameMetrics.height() + kNameGap;
    for (qsizetype i = 0; i < result.updateLines.size(); ++i, top += lineHeight)
        result.updateRects << QRect(left, top, width, lineHeight);
    return result;
}

QSize ProjectCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The grid size is read as a property by name, so any item view is accepted; one without that
    // property gets the default size below.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget); view && view->property("gridSize").isValid())
        return view->property("gridSize").toSize();
    return QSize(300 + kGap, 100 + kGap);
}

void ProjectCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    using core::AppColors::accent;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Drawn one pixel inside the card's rectangle, because half of the 2 pixel hover border falls
    // outside the outline.
    const QRectF card = QRectF(cardRect(option.rect)).adjusted(1, 1, -1, -1);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);

    if (hovered) {
        // Four rounded rectangles, each a pixel larger and fainter than the one before (alpha 23,
        // 18, 13, 8), shifted down by 2. They go first, so the card painted next covers their
        // middle and leaves only the rim.
        for (int i = 1; i <= 4; ++i) {
            QColor shadow(0, 0, 0, 28 - i * 5);
            painter->setPen(Qt::NoPen);
            painter->setBrush(shadow);
            painter->drawRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), kRadius + i, kRadius + i);
        }
    }
    painter->setBrush(core::AppColors::panel);
    painter->setPen(hovered ? QPen(accent, 2) : QPen(core::AppColors::border, 1));
    painter->drawRoundedRect(card, kRadius, kRadius);

    // Picture, cropped to fill its square.
    const QRect picture = pictureRect(option.rect);
    // The picture is requested in device pixels to stay sharp on scaled screens: 72 at a ratio of
    // 1.5 becomes 108.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QImage image = pictureFor(index, picture.size() * ratio);
    QPainterPath clip;
    clip.addRoundedRect(picture, 6, 6);
    painter->setClipPath(clip);
    if (image.isNull())
        painter->fillRect(picture, core::AppColors::border);
    else
        painter->drawImage(picture, image);
    // The texts and the menu dots lie outside the picture, so the clip must be off before they are
    // drawn.
    painter->setClipping(false);

    // Name, then the last update on as many lines as it needs.
    const QRect menu = menuButtonRect(option.rect);
    const TextLayout texts = layOutTexts(option.rect, index.data(Qt::DisplayRole).toString(),
                                         index.data(ProjectListModel::LastUpdatedRole).toString());
    painter->setFont(nameStyle().font);
    painter->setPen(nameStyle().color);
    painter->drawText(texts.nameRect, Qt::AlignLeft | Qt::AlignVCenter, texts.name);
    painter->setFont(updateStyle().font);
    painter->setPen(updateStyle().color);
    for (qsizetype i = 0; i < texts.updateLines.size(); ++i)
        painter->drawText(texts.updateRects[i], Qt::AlignLeft | Qt::AlignVCenter, texts.updateLines[i]);

    // Menu button: three dots.
    painter->setPen(Qt::NoPen);
    painter->setBrush(hovered ? core::AppColors::primaryText : core::AppColors::secondaryText);
    const QPointF centre = QRectF(menu).center();
    for (int i = -1; i <= 1; ++i)
        painter->drawEllipse(centre + QPointF(0, i * 6), 2, 2);
    painter->restore();
}

// Handles only a left release on the card; for anything else, the gap included, it returns false.
// The menu button lies inside the card, so it is told apart second, and one release emits exactly
// one of the two signals.
bool ProjectCardDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !cardRect(option.rect).contains(mouse->position().toPoint()))
        return false;
    if (menuButtonRect(option.rect).contains(mouse->position().toPoint()))
        Q_EMIT menuRequested(index, mouse->globalPosition().toPoint());
    else
        Q_EMIT openRequested(index);
    return true;
}

} // namespace kv::home
