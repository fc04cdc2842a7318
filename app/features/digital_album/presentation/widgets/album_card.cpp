/*
 * Builds one album's card once, then refills it in place. The constructor creates all labels, the
 * page strip and all four action buttons; setAlbum later writes the texts and decides which
 * buttons show and what the menu will offer. The card carries out no action itself: button clicks
 * and menu choices both leave as actionRequested with a short text value. The description is cut
 * again on every resize, and the first showing of the card is animated.
 */
#include "features/digital_album/presentation/widgets/album_card.h"

#include "core/theme/app_theme.h"
#include "core/widgets/card_menu.h"
#include "features/digital_album/presentation/widgets/album_page_strip.h"
#include "features/digital_album/presentation/widgets/album_parts.h"
#include "features/digital_album/presentation/widgets/fade_grow_effect.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::digital_album {
namespace {

// The table is built on the first call and shared by all cards. A value without a row gets the
// Info glyph, so a new menu entry still has an icon before it is added here.
core::Glyph menuGlyph(const QString& value)
{
    static const QHash<QString, core::Glyph> glyphs{{QStringLiteral("view"), core::Glyph::Eye},
                                                    {QStringLiteral("add_pages"), core::Glyph::AddPhoto},
                                                    {QStringLiteral("share"), core::Glyph::Share},
                                                    {QStringLiteral("copy_pdf_url"), core::Glyph::Copy},
                                                    {QStringLiteral("regenerate"), core::Glyph::Refresh},
                                                    {QStringLiteral("generate"), core::Glyph::Star},
                                                    {QStringLiteral("delete"), core::Glyph::Delete}};
    return glyphs.value(value, core::Glyph::Info);
}

} // namespace

// Lays out the widgets with empty texts; nothing about an album is known until setAlbum runs.
AlbumCard::AlbumCard(QWidget* parent)
    : QFrame(parent)
{
    // The page names each card after its album, so the style keys on a property.
    setProperty("albumCard", true);
    setAttribute(Qt::WA_StyledBackground);
    // QLabel is itself a QFrame, so a selector without the property would draw the border and
    // background around the labels inside the card too.
    setStyleSheet(QStringLiteral("QFrame[albumCard=\"true\"] { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(core::AppColors::panel.name(), core::AppColors::border.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(10);
    auto* iconBox = new QLabel(this);
    iconBox->setFixedSize(34, 34);
    iconBox->setAlignment(Qt::AlignCenter);
    iconBox->setPixmap(core::paintedIcon(core::Glyph::Book, core::AppColors::accent, 18).pixmap(18, 18));
    // The alpha of 38 out of 255 gives a tint of about 15 %.
    iconBox->setStyleSheet(QStringLiteral("background: rgba(26,188,156,38); border-radius: 8px;"));
    titleRow->addWidget(iconBox);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(1);
    m_name = album_parts::text(QString(), 15, QFont::Bold, core::AppColors::primaryText, this);
    m_name->setObjectName(QStringLiteral("albumName"));
    m_date = album_parts::text(QString(), 11, QFont::Normal, core::AppColors::mutedText, this);
    m_date->setObjectName(QStringLiteral("albumDate"));
    titles->addWidget(m_name);
    titles->addWidget(m_date);
    titleRow->addLayout(titles, 1);
    m_menuButton = album_parts::iconButton(album_parts::menuDots(core::AppColors::secondaryText, 20), 32, true,
                                           QStringLiteral("transparent"), this);
    m_menuButton->setObjectName(QStringLiteral("albumMenuButton"));
    m_menuButton->setIconSize(QSize(20, 20));
    titleRow->addWidget(m_menuButton, 0, Qt::AlignTop);
    column->addLayout(titleRow);

    m_description = album_parts::text(QString(), 12, QFont::Normal, core::AppColors::secondaryText, this);
    m_description->setObjectName(QStringLiteral("albumDescription"));
    m_description->setWordWrap(true);
    column->addWidget(m_description);

    m_strip = new AlbumPageStrip(this);
    column->addWidget(m_strip);
    // Takes up spare height, so that in a card taller than its content the page count, chip and
    // buttons stay at the bottom edge.
    column->addStretch();

    auto* facts = new QHBoxLayout();
    facts->setSpacing(6);
    facts->addWidget(album_parts::icon(core::Glyph::Image, core::AppColors::mutedText, 14, this));
    m_count = album_parts::text(QString(), 12, QFont::Normal, core::AppColors::secondaryText, this);
    m_count->setObjectName(QStringLiteral("pageCount"));
    facts->addWidget(m_count);
    facts->addStretch();
    m_chip = album_parts::text(QString(), 11, QFont::DemiBold, core::AppColors::accent, this);
    m_chip->setObjectName(QStringLiteral("statusChip"));
    facts->addWidget(m_chip);
    column->addLayout(facts);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    m_addPages = album_parts::filledButton(QStringLiteral("Add Pages"), core::Glyph::Add, core::AppColors::accent, this);
    m_addPages->setObjectName(QStringLiteral("addPagesButton"));
    m_generate = album_parts::filledButton(QStringLiteral("Generate"), core::Glyph::Star, core::AppColors::success, this);
    m_generate->setObjectName(QStringLiteral("generateButton"));
    m_generating = album_parts::filledButton(QStringLiteral("Generating..."), std::nullopt, core::AppColors::accent, this);
    m_generating->setObjectName(QStringLiteral("generatingButton"));
    m_generating->setEnabled(false);
    // The ring sits in a layout on the button itself, 10 pixels from its left edge, and so hides
    // and shows together with the button.
    auto* ringRow = new QHBoxLayout(m_generating);
    ringRow->setContentsMargins(10, 0, 0, 0);
    ringRow->addWidget(new album_parts::ProgressRing(14, false, m_generating), 0, Qt::AlignVCenter);
    ringRow->addStretch();
    m_regenerate = album_parts::filledButton(QStringLiteral("Regenerate"), core::Glyph::Refresh, core::AppColors::accent, this);
    m_regenerate->setObjectName(QStringLiteral("regenerateButton"));
    // Equal stretch, and hidden buttons take no room: with Add Pages and one status button
    // showing, each gets half the row.
    for (QPushButton* button : {m_addPages, m_generate, m_generating, m_regenerate})
        actions->addWidget(button, 1);
    column->addLayout(actions);

    // These values are the same ones the menu uses, so a receiver handles both sources alike. The
    // generating button is disabled and has no connection.
    connect(m_addPages, &QPushButton::clicked, this, [this] { Q_EMIT actionRequested(QStringLiteral("add_pages")); });
    connect(m_generate, &QPushButton::clicked, this, [this] { Q_EMIT actionRequested(QStringLiteral("generate")); });
    connect(m_regenerate, &QPushButton::clicked, this, [this] { Q_EMIT actionRequested(QStringLiteral("regenerate")); });
    connect(m_menuButton, &QPushButton::clicked, this, &AlbumCard::openMenu);
}

// Brings the card in line with the album, the layout width and the running generation. The date
// text is worked out before the early return because it depends on `now`: an unchanged album can
// still need a new text as time passes.
void AlbumCard::setAlbum(const DigitalAlbumEntity& album, bool narrow, bool generationRunning, const core::DateTime& now)
{
    const QString date = relativeDateText(album.updatedAt, now);
    // Most states change one album; the others keep their very values and need nothing.
    if (m_shown && album == m_album && narrow == m_narrow && generationRunning == m_generationRunning &&
        date == m_date->text())
        return;
    m_shown = true;
    m_narrow = narrow;
    m_generationRunning = generationRunning;
    // Must be stored before elideDescription runs below, since that reads the description from
    // m_album and not from a parameter.
    m_album = album;
    m_name->setText(album.name);
    m_name->setFont(core::getNormalTextStyle(narrow ? 13 : 15, QFont::Bold).font);
    m_date->setText(date);
    m_date->setFont(core::getNormalTextStyle(narrow ? 10 : 11).font);
    // A missing or empty description hides the label, so it leaves no gap in the column.
    m_description->setVisible(album.description && !album.description->isEmpty());
    elideDescription();
    m_strip->setAlbum(album, narrow);
    m_count->setText(QStringLiteral("%1 pages").arg(album.pageList().size()));
    // The chip's text doubles as the record of what it last showed, which saves setting the style
    // sheet again. Statuses that share a label therefore have to share a color as well.
    if (m_chip->text() != statusLabel(album.status))
        setChip(album.status);
    // The chip shows the album's own status, while buttons and menu follow this one, which also
    // takes the running generation into account; the two can differ.
    const AlbumStatus forActions = actionStatus(album.status, generationRunning);
    // The namespace is spelled out because the member function statusButton hides the free one
    // here.
    const StatusButton button = digital_album::statusButton(forActions);
    m_generate->setVisible(button == StatusButton::Generate);
    m_generating->setVisible(button == StatusButton::Generating);
    m_regenerate->setVisible(button == StatusButton::Regenerate);
    for (QPushButton* b : {m_addPages, m_generate, m_generating, m_regenerate}) {
        // A fixed height sets the maximum too, so the maximum tells whether the button already has
        // the right size.
        if (b->maximumHeight() != (narrow ? 36 : 40))
            b->setFixedHeight(narrow ? 36 : 40);
    }
    // Only the entries are kept; the menu is made from them on opening, so one already open keeps
    // its old entries.
    m_menu = albumMenuEntries(forActions, album.pdfUrl);
}

// Text and background use the same color, the background at alpha 40 of 255, about 16 %.
void AlbumCard::setChip(AlbumStatus status)
{
    const QColor color = statusColor(status);
    m_chip->setText(statusLabel(status));
    m_chip->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,40); border-radius: 8px; padding: 2px 8px;")
                              .arg(color.name())
                              .arg(color.red())
                              .arg(color.green())
                              .arg(color.blue()));
}

void AlbumCard::elideDescription()
{
    // Two lines at most, the rest cut with an ellipsis.
    const QFontMetrics metrics(m_description->font());
    // Without a label width, the card's width less the side margins (14 + 14) stands in: a card of
    // 300 gives 272. The floor of 80 keeps the width below positive.
    const int lineWidth = std::max(80, m_description->width() > 0 ? m_description->width() : width() - 28);
    const QString full = m_album.description.value_or(QString());
    // Cuts from the full text, so a widened card gets its words back. Six average characters are
    // held back for space lost at word breaks: with a line of 272 and characters of 6, the limit
    // is 544 - 36 = 508 pixels.
    m_description->setText(metrics.elidedText(full, Qt::ElideRight, lineWidth * 2 - metrics.averageCharWidth() * 6));
    // Caps the label even if wrapping still needs a third line; a line spacing of 15 gives 32
    // pixels.
    m_description->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
}

void AlbumCard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    elideDescription();
}

QStringList AlbumCard::buttonLabels() const
{
    QStringList labels;
    for (QPushButton* b : {m_addPages, m_generate, m_generating, m_regenerate}) {
        // Reads the button's own state; isVisible would be false for every button while the card
        // or one of its parents is off screen.
        if (!b->isHidden())
            labels << b->text();
    }
    return labels;
}

// setAlbum shows at most one of these three, so the first one found is the answer; null when none
// is showing.
QPushButton* AlbumCard::statusButton() const
{
    for (QPushButton* b : {m_generate, m_generating, m_regenerate}) {
        if (!b->isHidden())
            return b;
    }
    return nullptr;
}

QString AlbumCard::dateText() const
{
    return m_date->text();
}

QString AlbumCard::countText() const
{
    return m_count->text();
}

QString AlbumCard::chipText() const
{
    return m_chip->text();
}

// Makes a new menu on each call from the entries setAlbum stored. It deletes itself on closing, so
// a caller must not keep the pointer beyond that; the card owns it until then.
QMenu* AlbumCard::makeMenu()
{
    auto* menu = new core::CardMenu(this);
    menu->setObjectName(QStringLiteral("albumMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuEntry& entry : m_menu) {
        const bool danger = entry.value == QLatin1String("delete");
        QAction* action = menu->addAction(
            core::paintedIcon(menuGlyph(entry.value), danger ? core::AppColors::error : core::AppColors::secondaryText, 16),
            entry.label);
        if (danger)
            core::CardMenu::markDestructive(action);
        // The value is captured as a copy because setAlbum can replace m_menu, and with it
        // `entry`, while the menu is open.
        connect(action, &QAction::triggered, this, [this, value = entry.value] { Q_EMIT actionRequested(value); });
    }
    return menu;
}

void AlbumCard::openMenu()
{
    // Opens below the button's lower left corner. popup returns at once, so updates keep reaching
    // the card while the menu is open.
    makeMenu()->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

void AlbumCard::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    if (m_faded)
        return;
    // Show events come again whenever the card reappears, for instance after a tab change; the
    // flag keeps the animation to the first.
    m_faded = true;
    // Fades in and grows from 80 % over 300 ms the first time it shows.
    auto* effect = new FadeGrowEffect(this);
    setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "progress", this);
    fade->setDuration(300);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Clearing the effect also deletes it, as the card owns it, and the card paints directly
    // again. The animation deletes itself once stopped.
    connect(fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace kv::digital_album
