/*
 * Draws a portfolio as a card inside its grid cell and turns a left click on it into an edit or a
 * menu request. layOut is the single source of geometry: painting, click handling and the grid
 * view's hover test all use it, so what is seen and what reacts stay aligned. The delegate keeps
 * no state per card; the hover strength and the current time come from functions set from outside.
 * Covers come from the shared image cache at the size in device pixels, and a card is painted
 * without its picture until the cache reports it ready.
 */
#include "features/portfolio/presentation/widgets/portfolio_card_delegate.h"

#include "core/theme/app_theme.h"
#include "core/widgets/elided_lines.h"
#include "core/widgets/network_image_cache.h"
#include "core/widgets/painted_icons.h"
#include "features/portfolio/presentation/widgets/dashboard_rules.h"
#include "features/portfolio/presentation/widgets/portfolio_list_model.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>


namespace kv::portfolio {
namespace {

constexpr int kPadding = 12;
constexpr int kTopRow = 28;
constexpr int kMenuButton = 28;
constexpr int kSpacing = 8;
constexpr double kRadius = 10;
constexpr int kCountIcon = 14;

// These styles are functions and not constants, so no font is created before the application
// object exists. layOut measures with the same styles that paint draws with; a size changed here
// moves both together.
core::NormalTextStyle nameStyle() { return core::getNormalTextStyle(15, QFont::DemiBold, core::AppColors::primaryText); }
core::NormalTextStyle descriptionStyle() { return core::getNormalTextStyle(12, QFont::Normal, core::AppColors::secondaryText); }
core::NormalTextStyle countStyle() { return core::getNormalTextStyle(11, QFont::Normal, core::AppColors::secondaryText); }
core::NormalTextStyle updatedStyle() { return core::getNormalTextStyle(11, QFont::Normal, core::AppColors::mutedText); }
core::NormalTextStyle chipStyle() { return core::getNormalTextStyle(11, QFont::DemiBold); }

QIcon mutedIcon(core::Glyph glyph, int size)
{
    return core::paintedIcon(glyph, core::AppColors::mutedText, size);
}

int lineHeight(const core::NormalTextStyle& style)
{
    return QFontMetrics(style.font).height();
}

// Gives null for an invalid index, a row out of range or a model of another type, such as a proxy.
// The pointer refers to the model's own entry, so it must not be kept beyond the current call.
const PortfolioEntity* portfolioOf(const QModelIndex& index)
{
    const auto* model = qobject_cast<const PortfolioListModel*>(index.model());
    if (!model || index.row() < 0 || index.row() >= model->rowCount())
        return nullptr;
    return &model->portfolioAt(index.row());
}

// The cover picture at that size; no picture set reads as a failed one.
core::NetworkImageCache::Status coverImage(const PortfolioEntity& portfolio, QSize pixelSize, QImage* out)
{
    if (!portfolio.profileImageUrl || portfolio.profileImageUrl->isEmpty())
        return core::NetworkImageCache::Status::Failed;
    return core::NetworkImageCache::instance().image(*portfolio.profileImageUrl, pixelSize, out);
}

} // namespace

PortfolioCardDelegate::PortfolioCardDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

// The top row is placed from the top and the texts are stacked upwards from the bottom; the cover
// takes the height left between them. Fonts with taller lines therefore shrink the cover and do
// not push the texts out of the card.
PortfolioCardDelegate::Layout PortfolioCardDelegate::layOut(const QRect& cell)
{
    Layout l;
    // A cell of 312 by 292 gives a card of 300 by 280, and the padding leaves 276 by 256 for the
    // content.
    l.card = cell.adjusted(0, 0, -kGap, -kGap);
    const QRect inner = l.card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // QRect::right() is the last pixel inside, hence the + 1. With the content spanning 12 to 287,
    // the button starts at 260 and ends at 287.
    l.menuButton = QRect(inner.right() + 1 - kMenuButton, inner.top(), kMenuButton, kTopRow);
    l.chip = QRect(inner.left(), inner.top() + 3, 0, kTopRow - 6); // width by its text
    const int updatedHeight = lineHeight(updatedStyle());
    const int countsHeight = std::max(lineHeight(countStyle()), kCountIcon);
    // Two lines are reserved even for a short or empty description, so names and covers sit at the
    // same height on all cards of one size.
    const int descriptionHeight = 2 * lineHeight(descriptionStyle());
    const int nameHeight = lineHeight(nameStyle());
    // From here on `bottom` is the first pixel below the next block, so subtracting a block's
    // height gives its top directly.
    int bottom = inner.bottom() + 1;
    l.updated = QRect(inner.left(), bottom - updatedHeight, inner.width(), updatedHeight);
    bottom = l.updated.top() - 6;
    l.counts = QRect(inner.left(), bottom - countsHeight, inner.width(), countsHeight);
    bottom = l.counts.top() - kSpacing;
    l.description = QRect(inner.left(), bottom - descriptionHeight, inner.width(), descriptionHeight);
    bottom = l.description.top() - 4;
    l.name = QRect(inner.left(), bottom - nameHeight, inner.width(), nameHeight);
    const int coverTop = inner.top() + kTopRow + kSpacing;
    // On a very low card the texts can reach up into the cover's place; the height then stops at 0
    // and paintCover draws nothing.
    l.cover = QRect(inner.left(), coverTop, inner.width(), std::max(0, l.name.top() - kSpacing - coverTop));
    return l;
}

// Line breaks become spaces first, so a description written as several short paragraphs flows on
// and fills the width of both lines.
QStringList PortfolioCardDelegate::descriptionLines(const QString& description, int width)
{
    return core::elidedLines(QString(description).replace(QLatin1Char('\n'), QLatin1Char(' ')), descriptionStyle().font,
                             width, 2);
}

// The view's grid size wins, which keeps the card as large as its cell. The fallback serves a view
// that is no QListView or has no grid size set, and has the same 15 to 14 card proportion that the
// grid view uses.
QSize PortfolioCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    if (const auto* view = qobject_cast<const QListView*>(option.widget); view && view->gridSize().isValid())
        return view->gridSize();
    return QSize(300 + kGap, 280 + kGap);
}

void PortfolioCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const PortfolioEntity* portfolio = portfolioOf(index);
    if (!portfolio)
        return;
    const Layout l = layOut(option.rect);
    // Without a hover function the card is painted at rest. The clamp keeps the alpha and colour
    // arithmetic below within range whatever the function returns.
    const double hover = m_hoverAmount ? std::clamp(m_hoverAmount(index.row()), 0.0, 1.0) : 0.0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The border is up to 2 pixels wide and is drawn centred on this outline, so the inset of 1
    // keeps it inside the card's rectangle.
    const QRectF card = QRectF(l.card).adjusted(1, 1, -1, -1);
    if (hover > 0) {
        painter->setPen(Qt::NoPen);
        // The shadow is five translucent rectangles, each 1 pixel larger on every side than the
        // last and all moved 3 pixels down. At full hover their alphas are 28, 22, 16, 10 and 4,
        // and where they overlap they add up, so it is darkest next to the card. The panel must be
        // painted afterwards to cover their middle.
        for (int i = 1; i <= 5; ++i) {
            painter->setBrush(QColor(0, 0, 0, int((34 - i * 6) * hover)));
            painter->drawRoundedRect(card.adjusted(-i, -i + 3, i, i + 3), kRadius + i, kRadius + i);
        }
    }
    QColor borderColor = core::AppColors::border;
    if (hover > 0) {
        const QColor& a = core::AppColors::accent;
        // Each channel moves linearly from the resting colour to the accent: at a hover of 0.5 the
        // border is exactly halfway between them.
        borderColor = QColor::fromRgbF(borderColor.redF() + (a.redF() - borderColor.redF()) * hover,
                                       borderColor.greenF() + (a.greenF() - borderColor.greenF()) * hover,
                                       borderColor.blueF() + (a.blueF() - borderColor.blueF()) * hover);
    }
    painter->setBrush(core::AppColors::panel);
    painter->setPen(QPen(borderColor, 1 + hover));
    painter->drawRoundedRect(card, kRadius, kRadius);

    // Status chip.
    const StatusChip chip = statusChip(portfolio->status);
    painter->setFont(chipStyle().font);
    // The layout leaves the chip's width at 0 because it depends on the text; the 20 extra pixels
    // give 10 on either side.
    const int chipWidth = QFontMetrics(chipStyle().font).horizontalAdvance(chip.text) + 20;
    const QRect chipRect(l.chip.left(), l.chip.top(), chipWidth, l.chip.height());
    QColor chipFill = chip.color;
    // An alpha of 46 out of 255 is about 18 %, a pale tint of the colour that the chip's text has
    // in full.
    chipFill.setAlpha(46);
    painter->setPen(Qt::NoPen);
    painter->setBrush(chipFill);
    painter->drawRoundedRect(chipRect, chipRect.height() / 2.0, chipRect.height() / 2.0);
    painter->setPen(chip.color);
    painter->drawText(chipRect, Qt::AlignCenter, chip.text);

    // Menu button: three vertical dots.
    painter->setPen(Qt::NoPen);
    // The dots switch colour at half the fade and do not blend as the border does.
    painter->setBrush(hover > 0.5 ? core::AppColors::primaryText : core::AppColors::secondaryText);
    const QPointF dots = QRectF(l.menuButton).center();
    for (int i = -1; i <= 1; ++i)
        painter->drawEllipse(dots + QPointF(0, i * 5.5), 1.8, 1.8);

    paintCover(painter, l.cover, *portfolio);

    // Texts.
    painter->setFont(nameStyle().font);
    painter->setPen(nameStyle().color);
    // Unlike the description, the name has a single line and is cut with an ellipsis at the card's
    // inner width.
    painter->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(nameStyle().font).elidedText(portfolio->name, Qt::ElideRight, l.name.width()));
    painter->setFont(descriptionStyle().font);
    painter->setPen(descriptionStyle().color);
    const QStringList lines = descriptionLines(portfolio->description, l.description.width());
    const int descriptionLine = lineHeight(descriptionStyle());
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter->drawText(QRect(l.description.left(), l.description.top() + int(i) * descriptionLine,
                                l.description.width(), descriptionLine),
                          Qt::AlignLeft | Qt::AlignVCenter, lines[i]);

    // Counts: photos, projects, reviews.
    const struct {
        core::Glyph glyph;
        qsizetype count;
        const char* word;
    } counts[] = {{core::Glyph::Photos, itemsOf(portfolio->galleries).size(), "Photos"},
                  {core::Glyph::Work, itemsOf(portfolio->projects).size(), "Projects"},
                  {core::Glyph::Star, itemsOf(portfolio->testimonials).size(), "Reviews"}};
    painter->setFont(countStyle().font);
    const QFontMetrics countMetrics(countStyle().font);
    int x = l.counts.left();
    // `x` runs along the row, so each entry starts where the one before ended. With `x` at 12 and
    // a text 50 wide, the icon covers 12 to 25, the text starts at 30 and the next icon at 94.
    for (const auto& c : counts) {
        const QRect icon(x, l.counts.center().y() - kCountIcon / 2, kCountIcon, kCountIcon);
        mutedIcon(c.glyph, kCountIcon).paint(painter, icon);
        const QString text = QStringLiteral("%1 %2").arg(c.count).arg(QLatin1String(c.word));
        const int textWidth = countMetrics.horizontalAdvance(text);
        painter->setPen(countStyle().color);
        painter->drawText(QRect(icon.right() + 5, l.counts.top(), textWidth + 1, l.counts.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, text);
        x = icon.right() + 5 + textWidth + 14;
    }

    painter->setFont(updatedStyle().font);
    painter->setPen(updatedStyle().color);
    // The clock is called without a check, so setClock has to be given a callable function. The
    // text is worked out on each paint and ages only when the card is repainted.
    painter->drawText(l.updated, Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("Updated ") + relativeUpdateText(portfolio->updatedAt, m_now()));
    painter->restore();
}

// The cover image cropped to fill, or the "No preview" placeholder when there is none or it
// did not load.
void PortfolioCardDelegate::paintCover(QPainter* painter, const QRect& cover, const PortfolioEntity& portfolio) const
{
    if (cover.height() <= 0)
        return;
    QPainterPath clip;
    clip.addRoundedRect(cover, 6, 6);
    painter->save();
    // The clip rounds the picture's corners. It is set between save and restore, so the texts
    // painted afterwards are not cut by it.
    painter->setClipPath(clip);
    // This fill is all that shows while a picture is still on its way, when the cache reports
    // neither Ready nor Failed.
    painter->fillRect(cover, core::AppColors::pageBackground);
    // The cache is asked for device pixels so that covers stay sharp on dense screens: a cover of
    // 276 by 100 at a ratio of 2 asks for 552 by 200. showsPlaceholder must get the same size to
    // ask about the same picture.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QImage image;
    if (coverImage(portfolio, cover.size() * ratio, &image) == core::NetworkImageCache::Status::Ready) {
        painter->drawImage(cover, image);
    } else if (showsPlaceholder(portfolio, cover.size() * ratio)) {
        const QFont font = updatedStyle().font;
        const int textHeight = QFontMetrics(font).height();
        // The icon gives way to the text on a low cover: with a text height of 14, a cover of 60
        // leaves an icon of 34, and one of 20 leaves none.
        const int icon = std::min(36, std::max(0, cover.height() - textHeight - 12));
        const int top = cover.center().y() - (icon + 6 + textHeight) / 2;
        if (icon > 0)
            mutedIcon(core::Glyph::Work, 36).paint(painter, QRect(cover.center().x() - icon / 2, top, icon, icon));
        painter->setFont(font);
        painter->setPen(core::AppColors::mutedText);
        painter->drawText(QRect(cover.left(), top + icon + 6, cover.width(), textHeight), Qt::AlignCenter,
                          QStringLiteral("No preview"));
    }
    painter->restore();
}

// A picture that is still loading gives false, so "No preview" does not flash up before the cover
// arrives.
bool PortfolioCardDelegate::showsPlaceholder(const PortfolioEntity& portfolio, QSize pixelSize)
{
    QImage image;
    return coverImage(portfolio, pixelSize, &image) == core::NetworkImageCache::Status::Failed;
}

bool PortfolioCardDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                        const QModelIndex& index)
{
    // Acting on the release means one click gives one request; presses and moves are left to the
    // view's own handling.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const Layout l = layOut(option.rect);
    const QPoint at = mouse->position().toPoint();
    // The event's position and option.rect are both in viewport coordinates. A click in the gap
    // beside or below the card is not taken.
    if (mouse->button() != Qt::LeftButton || !l.card.contains(at))
        return false;
    // The button lies within the card, so it has to be tested first; otherwise a click on it would
    // open the editor. The menu request carries the global position because a popup is placed on
    // the screen.
    if (l.menuButton.contains(at))
        Q_EMIT menuRequested(index, mouse->globalPosition().toPoint());
    else
        Q_EMIT editRequested(index);
    return true;
}

} // namespace kv::portfolio
