/*
 * Shows the portfolio's links as cards and turns each dialog into a new version of the complete
 * list. Additions, edits and deletions are made by position on a copy of m_links.items and all
 * pass through sendList(), which fetches the portfolio, adopts the copy and sends it. The links
 * already held by the fetched portfolio are replaced by this list, not merged with it. A table
 * indexed by platform supplies the name, icon and colour for both the cards and the dialog's
 * platform choice.
 */
#include "features/portfolio/presentation/sections/social_links_management_widget.h"

#include "core/theme/app_theme.h"
#include "features/portfolio/presentation/sections/section_form_dialog.h"
#include "features/portfolio/presentation/sections/section_parts.h"
#include "features/portfolio/presentation/sections/section_rules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace kv::portfolio {

// Looks up by the numeric value of the platform. The table is static, so it is built once and the
// returned reference stays valid after the call.
const PlatformLook& platformLook(SocialPlatform platform)
{
    // An entry's place in the table is its platform's value, so the entries must follow the order
    // of the SocialPlatform values. A new platform needs an entry and a larger array size, as at()
    // throws for a value of 9 or more.
    static const std::array<PlatformLook, 9> looks{{
        {QStringLiteral("Instagram"), core::Glyph::Camera, QColor(0xE4405F)},
        {QStringLiteral("Facebook"), core::Glyph::FacebookF, QColor(0x1877F2)},
        {QStringLiteral("LinkedIn"), core::Glyph::Work, QColor(0x0A66C2)},
        {QStringLiteral("Twitter"), core::Glyph::AtSign, QColor(0x1DA1F2)},
        {QStringLiteral("YouTube"), core::Glyph::PlayCircle, QColor(0xFF0000)},
        {QStringLiteral("TikTok"), core::Glyph::MusicNote, QColor(0, 0, 0)},
        {QStringLiteral("Pinterest"), core::Glyph::PushPin, QColor(0xBD081C)},
        {QStringLiteral("Website"), core::Glyph::Globe, QColor(0x4A90E2)},
        {QStringLiteral("Other"), core::Glyph::Link, QColor(0xB3B3B3)},
    }};
    return looks.at(static_cast<size_t>(platform));
}

namespace {

// The platform's icon in its colour on a 10 % tint of it. Black reads as white on the dark panel.
QLabel* platformBadge(SocialPlatform platform, QWidget* parent)
{
    const PlatformLook& look = platformLook(platform);
    // The tint is a copy, so lowering its opacity leaves the shared table entry and the icon's
    // colour at full strength.
    QColor tint = look.colour;
    tint.setAlphaF(0.1);
    auto* badge = new QLabel(parent);
    badge->setObjectName(QStringLiteral("platformBadge"));
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(core::paintedPixmap(look.icon, look.colour == QColor(Qt::black) ? core::AppColors::primaryText : look.colour, 20));
    // The selector limits the style to the label with this object name, so setObjectName() above
    // has to use the same text. HexArgb writes the opacity into the colour as #AARRGGBB; the
    // default form drops it and the background would be solid.
    badge->setStyleSheet(QStringLiteral("QLabel#platformBadge { background: %1; border-radius: 8px; }")
                             .arg(tint.name(QColor::HexArgb)));
    return badge;
}

} // namespace

SocialLinksManagementWidget::SocialLinksManagementWidget(const SectionInputs& inputs, QWidget* parent)
    : ItemListSection(ItemListLook{QStringLiteral("Social Links"), QStringLiteral("Add Link"),
                                   core::paintedPixmap(core::Glyph::LinkOff, core::AppColors::mutedText, 48),
                                   QStringLiteral("No Social Links Added"),
                                   QStringLiteral("Add your social media profiles and website links")},
                      inputs.portfolioId, parent)
{
    setObjectName(QStringLiteral("socialLinksSection"));
    m_links.take(inputs.socialLinks);
    // The list is in place before following starts. Calling this here and not in the base
    // constructor lets virtual calls reach this class.
    startFollowing();
}

// Inputs that take() answers with false leave the cards standing, so they are not rebuilt for
// nothing.
void SocialLinksManagementWidget::setInputs(const SectionInputs& inputs)
{
    if (m_links.take(inputs.socialLinks))
        refreshCards();
}

// Sets input and items from the same stored list, so the two cannot describe different states.
// Links taken over by sendList() are replaced as well.
void SocialLinksManagementWidget::reloadFrom(const PortfolioEntity& stored)
{
    m_links.input = stored.socialLinks;
    m_links.items = itemsOf(stored.socialLinks);
}

// Builds the card of one link; the index must lie within the list. The platform name and badge
// come from platformLook(), so an unknown platform value would throw here instead of giving a
// blank card.
QWidget* SocialLinksManagementWidget::buildCard(int index, QWidget* parent)
{
    const SocialLink& link = m_links.items.at(index);
    QVBoxLayout* content = nullptr;
    QFrame* card = cardFrame(parent, &content);
    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    top->addWidget(platformBadge(link.platform, card));
    QLabel* name = textLine(platformLook(link.platform).label, 15, QFont::DemiBold, core::AppColors::primaryText, card);
    name->setObjectName(QStringLiteral("platformLabel"));
    top->addWidget(name, 1);
    QToolButton* edit = iconButton(core::paintedIcon(core::Glyph::Edit, core::AppColors::secondaryText, 18), QString(), card);
    edit->setObjectName(QStringLiteral("editButton"));
    QToolButton* remove = iconButton(core::paintedIcon(core::Glyph::Delete, core::AppColors::error), QString(), card);
    remove->setObjectName(QStringLiteral("deleteButton"));
    top->addWidget(edit);
    top->addWidget(remove);
    content->addLayout(top);
    QLabel* url = elidedLine(link.url, 13, core::AppColors::accent, card);
    url->setObjectName(QStringLiteral("linkUrl"));
    content->addWidget(url);
    // A label can be missing or present but empty, and both cases leave the line out.
    if (link.label && !link.label->isEmpty()) {
        QLabel* label = textLine(*link.label, 13, QFont::Normal, core::AppColors::secondaryText, card);
        label->setObjectName(QStringLiteral("linkLabel"));
        content->addWidget(label);
    }
    // The position is captured by value, so it describes the list as it was when this card was
    // built.
    connect(edit, &QToolButton::clicked, this, [this, index] { showSocialLinkDialog(index); });
    connect(remove, &QToolButton::clicked, this, [this, index] { deleteSocialLink(index); });
    return card;
}

// Opens the form and returns it while it is still open. Confirming checks the address, then calls
// saveSocialLink(); the dialog stays open when either fails, so the typed values are kept for
// another try.
SectionFormDialog* SocialLinksManagementWidget::showSocialLinkDialog(std::optional<int> index)
{
    // A copy of the link, or none for a missing or out-of-range index, which turns the dialog into
    // one for adding.
    const std::optional<SocialLink> link =
        index && *index >= 0 && *index < m_links.items.size() ? std::optional(m_links.items.at(*index)) : std::nullopt;
    const bool editing = link.has_value();
    auto* dialog = new SectionFormDialog(this, editing ? QStringLiteral("Edit Social Link") : QStringLiteral("Add Social Link"),
                                         editing ? QStringLiteral("Update") : QStringLiteral("Add"));
    dialog->setObjectName(QStringLiteral("socialLinkDialog"));
    auto* platforms = new QComboBox;
    platforms->setObjectName(QStringLiteral("platformField"));
    // Items are added in order of platform value, so an item's position is also its value: the
    // first item is platform 0. The selection below and the cast on saving depend on this, so the
    // items must not be sorted or filtered.
    for (size_t i = 0; i < EnumNames<SocialPlatform>::members.size(); ++i) {
        const PlatformLook& look = platformLook(static_cast<SocialPlatform>(i));
        // The same swap as in the badge: black would be lost on the dark panel, so the icon takes
        // the primary text colour.
        const QColor shown = look.colour == QColor(Qt::black) ? core::AppColors::primaryText : look.colour;
        platforms->addItem(core::paintedIcon(look.icon, shown, 18), look.label);
    }
    // A new link starts on the website platform, an edited one on its own.
    platforms->setCurrentIndex(static_cast<int>(link ? link->platform : SocialPlatform::website));
    dialog->addLabelled(QStringLiteral("Platform"), platforms);
    FormTextField* url = dialog->addField(QStringLiteral("urlField"), QStringLiteral("URL"), QStringLiteral("https://example.com"));
    FormTextField* label =
        dialog->addField(QStringLiteral("labelField"), QStringLiteral("Label (Optional)"), QStringLiteral("e.g., My Instagram"));
    if (link) {
        url->setText(link->url);
        label->setText(link->label.value_or(QString()));
    }
    const std::optional<int> editedIndex = editing ? index : std::nullopt;
    connect(dialog, &SectionFormDialog::confirmRequested, this, [this, dialog, url, label, platforms, editedIndex] {
        const std::optional<QString> problem = socialUrlProblem(url->text());
        // Set on each attempt, before the early return, so a message from the last attempt gives
        // way to none once the address passes.
        url->setError(problem);
        if (problem)
            return;
        if (saveSocialLink(url->text().trimmed(), label->text().trimmed(),
                           static_cast<SocialPlatform>(platforms->currentIndex()), editedIndex))
            dialog->close();
    });
    dialog->open();
    return dialog;
}

// Makes the complete link and places it in a copy of the working list. The address is not checked
// here; the dialog has done that. An index outside the list counts as a new link.
bool SocialLinksManagementWidget::saveSocialLink(const QString& url, const QString& label, SocialPlatform platform,
                                                 std::optional<int> index)
{
    const bool editing = index && *index >= 0 && *index < m_links.items.size();
    const SocialLink* old = editing ? &m_links.items.at(*index) : nullptr;
    const core::DateTime now = core::DateTime::now();
    // An edit keeps id, order and createdAt. A new link takes its id from the clock and its order
    // from the list size, so the first link in an empty list gets order 0.
    SocialLink link{.id = old ? old->id : QString::number(now.millisecondsSinceEpoch()),
                    .portfolioId = portfolioId(),
                    .platform = platform,
                    .url = url,
                    .label = label.isEmpty() ? std::nullopt : std::optional(label),
                    .order = old ? old->order : int64_t(m_links.items.size()),
                    .createdAt = old ? old->createdAt : now};
    // Working on a copy leaves m_links as it was should sendList() fail.
    QList<SocialLink> links = m_links.items;
    if (editing)
        links[*index] = std::move(link);
    else
        links << std::move(link);
    return sendList(links);
}

// Only asks the question; the index is checked later, in confirmDeleteSocialLink(). The QPointer
// is null if the section was destroyed before the answer, and the callback then does nothing.
void SocialLinksManagementWidget::deleteSocialLink(int index)
{
    confirmDeletion(this, QStringLiteral("Delete Social Link"), QStringLiteral("Are you sure you want to delete this social link?"),
                    [guard = QPointer(this), index] {
                        if (guard)
                            guard->confirmDeleteSocialLink(index);
                    });
}

// Removes by position, so the range is tested against the list as it is now, not as it was when
// the question opened. False means a bad index or a portfolio that was not found.
bool SocialLinksManagementWidget::confirmDeleteSocialLink(int index)
{
    if (index < 0 || index >= m_links.items.size())
        return false;
    QList<SocialLink> links = m_links.items;
    links.removeAt(index);
    return sendList(links);
}

// The working list takes the change only once it is sent, so a retry after a failed lookup
// does not add the same link twice.
bool SocialLinksManagementWidget::sendList(const QList<SocialLink>& links)
{
    // The lookup comes before any change, so returning here leaves both the cards' list and the
    // stored one untouched.
    const std::optional<PortfolioEntity> found = findEdited(FinderPolicy::Raise);
    if (!found)
        return false;
    m_links.items = links;
    sendUpdate(found->copyWith({.socialLinks = makeList(links), .updatedAt = core::DateTime::now()}), PortfolioField::socialLinks);
    return true;
}

} // namespace kv::portfolio
