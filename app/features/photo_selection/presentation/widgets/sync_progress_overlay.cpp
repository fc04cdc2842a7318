/*
 * Covers a panel's area with a dark layer and centres a card on it that reports a running
 * operation: heading, current file, overall bar, one row per kind of work and the remaining time.
 * Each state enters through showProgress, which fills and shows or hides the parts, then fits the
 * card again if something that affects its measures has changed. A resize of the covered area
 * reaches the same fitting through an event filter. Fitting also picks normal or compact type from
 * the window's width. The read-only accessors answer from the widgets themselves, so they report
 * what is on the card.
 */
#include "features/photo_selection/presentation/widgets/sync_progress_overlay.h"

#include "core/theme/app_theme.h"
#include "features/photo_selection/presentation/widgets/animated_bar.h"
#include "features/photo_selection/presentation/widgets/panel_parts.h"
#include "features/photo_selection/presentation/widgets/photo_selection_layout.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kv::photo_selection {
namespace {

constexpr int kCardWidth = 500;
constexpr double kCompactCardShare = 0.9;
const QColor kCompressionColor{0xFF, 0x98, 0x00};
const QColor kUploadColor{0x4C, 0xAF, 0x50};
const QColor kSkippedColor{0xF5, 0xF5, 0xF5};

// One source for the chip's tint: the style sheet uses it translucent, and the label on the chip
// uses it blended by onCard, so the two meet without a visible edge.
QColor timeChipTint()
{
    QColor tint = core::AppColors::accent;
    tint.setAlphaF(0.12f);
    return tint;
}

// `tint` laid over the card's own colour.
QColor onCard(const QColor& tint)
{
    // Ordinary alpha blending per channel: with alpha 0.12, a tint value of 200 over a card value
    // of 40 gives 24 + 35.2, rounded to 59. An opaque label needs the finished colour, as nothing
    // shines through it.
    const QColor& card = core::AppColors::panel;
    const double alpha = tint.alphaF();
    const auto mix = [alpha](int top, int below) { return int(std::lround(top * alpha + below * (1 - alpha))); };
    return QColor(mix(tint.red(), card.red()), mix(tint.green(), card.green()), mix(tint.blue(), card.blue()));
}

// Lets go of the held size first, because it was measured in the old font and would cut off or pad
// the text in the new one. The next setTextInPlace holds the label again.
void setPixelSize(QLabel* label, int size)
{
    panel_parts::releaseHeldSize(label);
    QFont font = label->font();
    font.setPixelSize(size);
    label->setFont(font);
}

void setIcon(QLabel* label, core::Glyph glyph, const QColor& color, int size)
{
    label->setPixmap(core::paintedIcon(glyph, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
}

// Zero margins because these rows sit inside layouts that bring their own. The layout has no
// parent until it is added to another one, which then takes it over.
QHBoxLayout* row(int spacing)
{
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// Members are initialised in the order of their declaration, and the labels and bars take m_card,
// m_overall or m_chip as parent, so those three have to be declared ahead of their children.
SyncProgressOverlay::SyncProgressOverlay(QWidget* area)
    : QWidget(area)
    , m_card(new QFrame(this))
    , m_cardScroll(new QScrollArea(this))
    , m_syncIcon(new QLabel(m_card))
    , m_label(panel_parts::opaqueText(QString(), 15, QFont::DemiBold, core::AppColors::primaryText,
                                      core::AppColors::panel, m_card))
    , m_current(panel_parts::opaqueText(QString(), 14, QFont::Normal, core::AppColors::mutedText,
                                        core::AppColors::panel, m_card))
    , m_overall(new QWidget(m_card))
    , m_overallTitle(panel_parts::text(QStringLiteral("Overall Progress"), 16, QFont::Medium, core::AppColors::primaryText,
                                       m_overall))
    , m_percent(panel_parts::opaqueText(QString(), 14, QFont::DemiBold, core::AppColors::accent,
                                        core::AppColors::panel, m_overall))
    , m_overallBar(new AnimatedBar(core::AppColors::accent, core::AppColors::panel, 4, kOverallAnimationMs, m_overall))
    , m_chip(new QFrame(m_card))
    , m_clock(new QLabel(m_chip))
    , m_remaining(panel_parts::opaqueText(QString(), 14, QFont::Medium, core::AppColors::accent,
                                          onCard(timeChipTint()), m_chip))
{
    setObjectName(QStringLiteral("syncProgressOverlay"));
    m_card->setObjectName(QStringLiteral("syncProgressCard"));
    m_card->setStyleSheet(QStringLiteral("QFrame#syncProgressCard { background: %1; border: 1px solid %2;"
                                         " border-radius: 12px; }")
                              .arg(core::AppColors::panel.name(), core::AppColors::border.name()));
    m_label->setObjectName(QStringLiteral("syncHeading"));
    m_current->setObjectName(QStringLiteral("syncCurrentFile"));
    m_current->setWordWrap(true);
    m_syncIcon->setStyleSheet(QStringLiteral("background: transparent;"));

    auto* heading = row(10);
    heading->addWidget(m_syncIcon);
    heading->addWidget(m_label, 1);

    layOutOverall();
    // This order is what the bindings in showProgress and cardShape and the index in section()
    // rely on; a new or moved row means changing all of them.
    m_sections = {buildSection(QStringLiteral("Compression"), core::Glyph::Compress, kCompressionColor),
                  buildSection(QStringLiteral("Upload"), core::Glyph::CloudUpload, kUploadColor),
                  buildSection(QStringLiteral("Skipped"), core::Glyph::Skip, kSkippedColor)};

    styleTimeChip();
    layOutCard(heading);
    // The overlay lies in no layout of the area, so watching the area's events is how it learns of
    // a new size.
    area->installEventFilter(this);
    // Starts hidden, so the first showProgress counts as an arrival and sets the bars without
    // animation.
    hide();
}

void SyncProgressOverlay::layOutOverall()
{
    auto* overallColumn = new QVBoxLayout(m_overall);
    overallColumn->setContentsMargins(0, 0, 0, 0);
    overallColumn->setSpacing(8);
    auto* overallLine = row(8);
    // The stretch on the title pushes the percentage to the right end of the line.
    overallLine->addWidget(m_overallTitle, 1);
    overallLine->addWidget(m_percent);
    overallColumn->addLayout(overallLine);
    overallColumn->addWidget(m_overallBar);
    m_percent->setObjectName(QStringLiteral("syncPercent"));
    m_overallBar->setObjectName(QStringLiteral("syncOverallBar"));
}

void SyncProgressOverlay::styleTimeChip()
{
    m_chip->setObjectName(QStringLiteral("syncTimeChip"));
    const QColor tint = timeChipTint();
    m_chip->setStyleSheet(QStringLiteral("QFrame#syncTimeChip { background: rgba(%1,%2,%3,%4); border-radius: 12px; }")
                              .arg(tint.red())
                              .arg(tint.green())
                              .arg(tint.blue())
                              .arg(tint.alphaF()));
    m_remaining->setObjectName(QStringLiteral("syncTimeRemaining"));
    m_clock->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* chipRow = new QHBoxLayout(m_chip);
    chipRow->setContentsMargins(10, 4, 12, 4);
    chipRow->setSpacing(6);
    chipRow->addWidget(m_clock);
    chipRow->addWidget(m_remaining);
}

void SyncProgressOverlay::layOutCard(QHBoxLayout* heading)
{
    // In a short panel the card scrolls inside the covered area instead of being cut off.
    m_cardScroll->setObjectName(QStringLiteral("syncProgressScroll"));
    m_cardScroll->setFrameShape(QFrame::NoFrame);
    m_cardScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cardScroll->setStyleSheet(QStringLiteral("QScrollArea#syncProgressScroll { background: transparent; }"));
    // Together with the transparent style this lets the dark layer show wherever the card does not
    // fill the viewport.
    m_cardScroll->viewport()->setAutoFillBackground(false);
    // The scroll area takes the card over as its child. It is not set to resize its widget, so the
    // card keeps exactly the size fitCard gives it.
    m_cardScroll->setWidget(m_card);
    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(22, 20, 22, 20);
    layout->setSpacing(14);
    auto* headingBlock = new QVBoxLayout();
    headingBlock->setSpacing(4);
    headingBlock->addLayout(heading);
    headingBlock->addWidget(m_current);
    layout->addLayout(headingBlock);
    layout->addWidget(m_overall);
    for (SectionRow& section : m_sections)
        layout->addWidget(section.box);
    layout->addWidget(m_chip, 0, Qt::AlignLeft);
}

// Glyph and colour are kept in the row because applySizes paints the icon later, once the size is
// known; until then the icon label is empty. The title also ends up in the object names, as in
// "syncBarUpload".
SyncProgressOverlay::SectionRow SyncProgressOverlay::buildSection(const QString& title, core::Glyph glyph, const QColor& color)
{
    SectionRow section;
    section.glyph = glyph;
    section.color = color;
    section.box = new QWidget(m_card);
    section.box->setObjectName(QStringLiteral("syncSection") + title);
    section.icon = new QLabel(section.box);
    section.icon->setStyleSheet(QStringLiteral("background: transparent;"));
    section.title = panel_parts::text(title, 16, QFont::Medium, core::AppColors::primaryText, section.box);
    section.count = panel_parts::opaqueText(QString(), 14, QFont::Normal, core::AppColors::secondaryText,
                                            core::AppColors::panel, section.box);
    section.bar = new AnimatedBar(color, core::AppColors::panel, 4, kSectionAnimationMs, section.box);
    section.count->setObjectName(QStringLiteral("syncCount") + title);
    section.bar->setObjectName(QStringLiteral("syncBar") + title);
    auto* column = new QVBoxLayout(section.box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* line = row(8);
    line->addWidget(section.icon);
    line->addWidget(section.title, 1);
    line->addWidget(section.count);
    column->addLayout(line);
    column->addWidget(section.bar);
    return section;
}

// In a Narrow window the card takes nine tenths of the width, so 600 gives 540; otherwise it is
// 500. This is the wish alone, as fitCard cuts it down to the covered area.
int SyncProgressOverlay::cardWidthFor(int windowWidth)
{
    return windowClassOf(windowWidth) == WindowClass::Narrow ? int(windowWidth * kCompactCardShare) : kCardWidth;
}

// Gives nothing for a missing, NaN or infinite value, which hides the overall block. 0.456 becomes
// "46%"; the value is not clamped, so 1.02 would read "102%".
std::optional<QString> SyncProgressOverlay::percentText(std::optional<double> progress)
{
    if (!progress || !std::isfinite(*progress))
        return std::nullopt;
    return QString::number(std::llround(*progress * 100)) + QLatin1Char('%');
}

// The order counts: hidden flags are read before anything is shown, the contents are filled in
// before the card's shape is compared, and the overlay appears once the card fits.
void SyncProgressOverlay::showProgress(const PhotoSelectionData& data)
{
    // A bar coming into view starts at its value: what it showed before belongs to another operation.
    const bool arriving = isHidden();
    m_label->setText(data.loadingLabel.value_or(QString()) + QStringLiteral("..."));
    m_current->setVisible(data.currentFileBeingProcessed.has_value());
    m_current->setText(data.currentFileBeingProcessed.value_or(QString()));

    const std::optional<QString> percent = percentText(data.progress);
    // Read before setVisible below, which would wipe out the fact that the block was hidden. It
    // covers progress that first becomes known while the overlay is already up.
    const bool overallArriving = arriving || m_overall->isHidden();
    m_overall->setVisible(percent.has_value());
    // A percent text exists only if data.progress holds a finite number, so the dereference below
    // needs no check of its own.
    if (percent) {
        panel_parts::setTextInPlace(m_percent, *percent);
        moveBar(m_overallBar, *data.progress, overallArriving);
    }

    auto& [compression, upload, skipped] = m_sections;
    showSection(compression, data.compressedFiles.value_or(0), data.totalFilesToCompress, arriving);
    showSection(upload, data.uploadedFiles.value_or(0), data.totalFilesToUpload, arriving);
    // Every skipped file is done by definition: the count on both sides, the bar full.
    showSection(skipped, data.skippedFiles, data.skippedFiles, arriving);

    m_chip->setVisible(data.estimatedTimeRemaining.has_value());
    panel_parts::setTextInPlace(m_remaining, data.estimatedTimeRemaining.value_or(QString()));

    // The area may have another size than when the overlay was last shown; taking it over first
    // lets cardShape compare the current size.
    setGeometry(parentWidget()->rect());
    // A sync sends several states a file; laying the card out anew for each took a sixteenth of the
    // UI thread's work in a long sync.
    if (cardShape() != m_fitted)
        fitCard();
    show();
    // Brings the overlay above siblings that were created or raised in the area since.
    raise();
}

// A total that is missing or zero hides the row, which also keeps zero out of the division. With 3
// of 12 done the text is "3 / 12" and the bar goes to 0.25; a missing done count reads as 0.
void SyncProgressOverlay::showSection(SectionRow& row, std::optional<int> done, std::optional<int> total, bool arriving)
{
    const bool shown = total.value_or(0) > 0;
    // Has to be read before setVisible, so that a row that turns up in mid-operation starts at its
    // value instead of sliding there from an old one.
    const bool rowArriving = arriving || row.box->isHidden();
    row.box->setVisible(shown);
    if (!shown)
        return;
    const int doneCount = done.value_or(0);
    panel_parts::setTextInPlace(row.count, QStringLiteral("%1 / %2").arg(doneCount).arg(*total));
    moveBar(row.bar, double(doneCount) / *total, rowArriving);
}

// jumpTo places the bar at once for a fresh appearance; setTarget lets it move on from where it
// stands.
void SyncProgressOverlay::moveBar(AnimatedBar* bar, double fill, bool arriving)
{
    if (arriving)
        bar->jumpTo(fill);
    else
        bar->setTarget(fill);
}

// Acts on the first call and on each switch between the two looks, otherwise returns at once.
// m_sized is needed because before the first call m_compact says nothing about the fonts in use.
void SyncProgressOverlay::applySizes(bool compact)
{
    if (m_sized && compact == m_compact)
        return;
    m_sized = true;
    m_compact = compact;
    const auto pick = [compact](int normal, int small) { return compact ? small : normal; };
    setIcon(m_syncIcon, core::Glyph::Sync, core::AppColors::accent, pick(22, 18));
    setPixelSize(m_label, pick(15, 13));
    setPixelSize(m_current, pick(14, 12));
    setPixelSize(m_overallTitle, pick(16, 14));
    setPixelSize(m_percent, pick(14, 12));
    for (SectionRow& section : m_sections) {
        setIcon(section.icon, section.glyph, section.color, pick(18, 16));
        setPixelSize(section.title, pick(16, 14));
        setPixelSize(section.count, pick(14, 12));
    }
    setIcon(m_clock, core::Glyph::Clock, core::AppColors::accent, pick(16, 14));
    setPixelSize(m_remaining, pick(14, 12));
}

// The enum value is used as an index into m_sections, so both must keep the same order. A hidden
// row gives a default SectionLook; otherwise the fill is the bar's target and not a point within
// its animation.
SyncProgressOverlay::SectionLook SyncProgressOverlay::section(Section which) const
{
    const SectionRow& row = m_sections[size_t(which)];
    if (row.box->isHidden())
        return {};
    return {true, row.count->text(), row.bar->target()};
}

QString SyncProgressOverlay::labelText() const
{
    return m_label->text();
}

std::optional<QString> SyncProgressOverlay::currentFile() const
{
    return m_current->isHidden() ? std::nullopt : std::optional(m_current->text());
}

std::optional<QString> SyncProgressOverlay::percent() const
{
    return m_overall->isHidden() ? std::nullopt : std::optional(m_percent->text());
}

// Stays at the last target even while the overall block is hidden; percent() tells whether the
// block is in use.
double SyncProgressOverlay::overallFill() const
{
    return m_overallBar->target();
}

std::optional<QString> SyncProgressOverlay::timeRemaining() const
{
    return m_chip->isHidden() ? std::nullopt : std::optional(m_remaining->text());
}

int SyncProgressOverlay::cardWidth() const
{
    // The scroll area's width is the card's width as seen; m_card itself is narrower by the scroll
    // bar when it has to scroll.
    return m_cardScroll->width();
}

// Fits the card without comparing shapes, as a resize has changed the overlay's size anyway. The
// event is passed on to the base class, so the area still handles its own resize.
bool SyncProgressOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        fitCard();
    }
    return QWidget::eventFilter(watched, event);
}

void SyncProgressOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An alpha of 204 out of 255 is 80 percent black, so the grid stays faintly visible below.
    painter.fillRect(rect(), QColor(0, 0, 0, 204));
}

// Collects what fitCard's result depends on: the covered size, the window width that picks the
// type size, which parts are shown, the file name, whose wrapping sets its height, and the line
// breaks in the heading. Counts and percentages are left out, since new digits on one line do not
// change the card's height. Whatever else comes to affect the height has to be added here, or the
// card keeps a stale size.
SyncProgressOverlay::CardShape SyncProgressOverlay::cardShape() const
{
    const auto& [compression, upload, skipped] = m_sections;
    return {size(), window()->width(),
        {!m_current->isHidden(), !m_overall->isHidden(), !compression.box->isHidden(), !upload.box->isHidden(),
            !skipped.box->isHidden(), !m_chip->isHidden()},
        m_current->text(), m_label->text().count(QLatin1Char('\n'))};
}

// Type sizes come first, since all measuring below depends on the fonts. In a 1200 wide window
// with an area of 400, the width is min(500, 400 - 16) = 384, which leaves 8 on either side.
void SyncProgressOverlay::fitCard()
{
    const int windowWidth = window()->width();
    applySizes(windowClassOf(windowWidth) == WindowClass::Narrow);
    // The card keeps its width unless the covered area is narrower; then it fits the area.
    const int width = std::min(cardWidthFor(windowWidth), std::max(0, this->width() - 16));
    // Nested rows keep their measures until their layout runs: a row shown or hidden since would
    // be measured as it was, and the card fitted anew a state later.
    m_card->layout()->activate();
    // A layout without height-for-width answers -1, in which case the plain size hint serves.
    const auto heightFor = [this](int cardWidth) {
        const int fitted = m_card->layout()->heightForWidth(cardWidth);
        return fitted > 0 ? fitted : m_card->sizeHint().height();
    };
    const int room = std::max(0, height() - 16);
    int cardWidth = width;
    // A card too tall for the room gets a vertical scroll bar, which takes its width from the
    // viewport. The card is narrowed by that much, as horizontal scrolling is off and its right
    // edge would be out of reach.
    if (heightFor(cardWidth) > room)
        cardWidth = std::max(0, width - m_cardScroll->verticalScrollBar()->sizeHint().width());
    // The height is measured anew for the final width, because a narrower card can wrap the file
    // name onto more lines.
    m_card->setFixedSize(cardWidth, heightFor(cardWidth));
    m_cardScroll->setFixedSize(width, std::min(m_card->height(), room));
    // Centres the visible part in the overlay; the lower bound of 0 keeps its top edge inside a
    // very low area.
    m_cardScroll->move((this->width() - width) / 2, std::max(0, (height() - m_cardScroll->height()) / 2));
    // Recorded at the end, so that showProgress skips the fitting until the shape differs from
    // this one.
    m_fitted = cardShape();
}

} // namespace kv::photo_selection
