/*
 * Builds the screen on which a portfolio is created or edited: a header with actions, a list of
 * sections, and a main area showing either the basic form or one hosted section. User actions
 * change the member state first and then call redraw(), which derives the buttons and the visible
 * section from that state. Saving and publishing mark the page busy and send an event to
 * PortfolioManagementBloc; the answer returns through requestFinished(), which drops outcomes sent
 * from elsewhere. The constructor must create the header, sidebar and main area before
 * arrangeBody() places them and redraw() reads them.
 */
#include "features/portfolio/presentation/pages/portfolio_editor_page.h"

#include "core/bloc/bloc_provider.h"
#include "core/router/router.h"
#include "core/services/signed_in_user_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_functions.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/painted_icons.h"
#include "core/widgets/snack_bar.h"
#include "features/portfolio/presentation/bloc/portfolio_management_bloc.h"
#include "features/portfolio/presentation/widgets/basic_info_form.h"
#include "features/portfolio/presentation/widgets/busy_action_button.h"
#include "features/portfolio/presentation/widgets/dashboard_rules.h"
#include "features/portfolio/presentation/widgets/section_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::portfolio {
namespace {

constexpr int kWideFrom = 1024;
constexpr int kSidebarWidth = 240;
// Handed only to the notice about the copied link; the page's other notices leave the duration to
// the snack bar's default.
constexpr auto kCopyNotice = std::chrono::seconds(2);

// The inner widget follows the width of the viewport. The horizontal bar is off, so content that
// cannot shrink to that width is cut off instead of being reachable by scrolling.
QScrollArea* scrollArea(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// The static preview box above the section's content.
QWidget* previewPanel(QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("previewPanel"));
    panel->setFixedHeight(160);
    // The selector carries the object name because QLabel is itself a QFrame: a bare QFrame rule
    // would draw the dashed border around the icon and the texts too.
    panel->setStyleSheet(QStringLiteral("QFrame#previewPanel { background: %1; border: 1px dashed %2; border-radius: 10px; }")
                             .arg(core::AppColors::panel.name(), core::AppColors::border.name()));
    auto* icon = new QLabel(panel);
    icon->setPixmap(core::paintedIcon(core::Glyph::Eye, core::AppColors::mutedText, 36).pixmap(36, 36));
    auto* layout = new QVBoxLayout(panel);
    layout->setSpacing(6);
    layout->addStretch();
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(core::styledLabel(QStringLiteral("Live Preview"), 15, QFont::DemiBold, core::AppColors::primaryText, panel), 0,
                      Qt::AlignHCenter);
    layout->addWidget(core::styledLabel(QStringLiteral("Real-time preview of your portfolio"), 12, QFont::Normal,
                            core::AppColors::mutedText, panel),
                      0, Qt::AlignHCenter);
    layout->addStretch();
    return panel;
}

} // namespace

// m_routePortfolio stays fixed for the life of the page, while m_current moves on with the stored
// outcomes. m_current is copied from m_routePortfolio and not from the parameter, which has been
// moved from by then; this relies on the header declaring m_routePortfolio first.
PortfolioEditorPage::PortfolioEditorPage(std::optional<PortfolioEntity> portfolio, QWidget* parent)
    : QWidget(parent)
    , m_routePortfolio(std::move(portfolio))
    , m_current(m_routePortfolio)
{
    setObjectName(QStringLiteral("portfolioEditorPage"));
    // The editor works on its own copies of the lists and the theme. For a new portfolio they stay
    // unset, and savePortfolio() puts empty lists and a default theme in their place.
    if (m_routePortfolio) {
        m_galleries = m_routePortfolio->galleries;
        m_projects = m_routePortfolio->projects;
        m_services = m_routePortfolio->services;
        m_testimonials = m_routePortfolio->testimonials;
        m_socialLinks = m_routePortfolio->socialLinks;
        m_theme = m_routePortfolio->theme;
    }

    m_pageLayout = new QVBoxLayout(this);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    m_pageLayout->setSpacing(0);
    m_header = buildHeader();
    m_pageLayout->addWidget(m_header);
    m_sidebar = buildSidebar();
    m_main = buildMain();
    // The form exists only once buildMain() has run, so it cannot be filled any earlier.
    if (m_routePortfolio)
        m_basicInfo->fill(m_routePortfolio->name, m_routePortfolio->description, m_routePortfolio->contactInfo);
    // The page may not stand in its final window yet, so this first arrangement can be replaced
    // when showEvent() or resizeEvent() measures again.
    arrangeBody();

    auto& bloc = core::BlocProvider::of<PortfolioManagementBloc>(this);
    // The page is the receiver, so Qt drops the connection when the page is destroyed and a late
    // outcome cannot reach a dead page.
    connect(&bloc, &PortfolioManagementBloc::requestFinished, this, &PortfolioEditorPage::requestFinished);
    redraw();
}

QWidget* PortfolioEditorPage::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("editorHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("QWidget#editorHeader { background: %1; border-bottom: 1px solid %2; }")
                              .arg(core::AppColors::panel.name(), core::AppColors::border.name()));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    auto* back = new QToolButton(header);
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(core::paintedIcon(core::Glyph::ArrowBack, core::AppColors::primaryText, 22));
    back->setIconSize(QSize(22, 22));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, [] { core::AppRouter::go(QStringLiteral("/portfolio/dashboard")); });
    row->addWidget(back);
    QLabel* title = core::styledLabel(this->title(), 20, QFont::DemiBold, core::AppColors::primaryText, header);
    title->setObjectName(QStringLiteral("editorTitle"));
    row->addWidget(title);
    row->addStretch();

    // A new portfolio has no id to link to, so the button is left out and m_share stays null;
    // callers of shareButton() must expect that. The click handler may read the id without a check
    // because m_routePortfolio is const.
    if (m_routePortfolio) {
        m_share = new QToolButton(header);
        m_share->setObjectName(QStringLiteral("shareButton"));
        m_share->setIcon(core::paintedIcon(core::Glyph::Share, core::AppColors::primaryText, 20));
        m_share->setIconSize(QSize(20, 20));
        m_share->setAutoRaise(true);
        m_share->setToolTip(QStringLiteral("Share Portfolio"));
        m_share->setCursor(Qt::PointingHandCursor);
        connect(m_share, &QToolButton::clicked, this, [this] {
            core::AppFunctions::copyToClipboard(portfolioLink(m_routePortfolio->id));
            core::showSuccessSnackBar(this, QStringLiteral("Portfolio URL copied to clipboard!"), kCopyNotice);
        });
        row->addWidget(m_share);
    }
    // Shown and enabled; there is no preview to open yet.
    auto* preview = new QPushButton(core::paintedIcon(core::Glyph::Eye, core::AppColors::primaryText),
                                    QStringLiteral("Preview"), header);
    preview->setObjectName(QStringLiteral("previewButton"));
    preview->setProperty("outlined", true);
    row->addWidget(preview);
    m_save = new BusyActionButton(header);
    m_save->setObjectName(QStringLiteral("saveButton"));
    // Gives the button both of its faces at once, the idle one and the busy one; redraw() later
    // switches between them through setBusy().
    m_save->setLook(core::paintedIcon(core::Glyph::Save, QColor(Qt::white)), QStringLiteral("Save"),
                    QStringLiteral("Saving..."), core::AppColors::accent);
    connect(m_save, &QPushButton::clicked, this, &PortfolioEditorPage::savePortfolio);
    row->addWidget(m_save);
    // Its look is not set here because it depends on the status of m_current; redraw() chooses it
    // and hides the button while there is no stored portfolio.
    m_publish = new BusyActionButton(header);
    m_publish->setObjectName(QStringLiteral("publishButton"));
    connect(m_publish, &QPushButton::clicked, this, &PortfolioEditorPage::handlePublishUnpublish);
    row->addWidget(m_publish);
    return header;
}

// Adds one checkable button for each entry of editorSections(), in that order. redraw() pairs
// m_sectionButtons with the same list by index, so neither may be reordered or filtered alone.
QWidget* PortfolioEditorPage::buildSidebar()
{
    auto* sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("editorSidebar"));
    sidebar->setAttribute(Qt::WA_StyledBackground);
    // The background rule is tied to the sidebar by its object name, while the QToolButton rules
    // are meant to reach the section buttons inside it. The checked rule is what makes the
    // selected section stand out.
    sidebar->setStyleSheet(
        QStringLiteral("QWidget#editorSidebar { background: %1; }"
                       " QToolButton { color: %2; background: transparent; border: none; border-radius: 8px;"
                       " padding: 10px 12px; text-align: left; font-size: 14px; }"
                       " QToolButton:hover { background: %3; }"
                       " QToolButton:checked { color: #FFFFFF; background: %4; }")
            .arg(core::AppColors::panel.name(), core::AppColors::secondaryText.name(), core::AppColors::border.name(),
                 core::AppColors::accent.name()));
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(12, 16, 12, 16);
    column->setSpacing(4);
    QLabel* heading = core::styledLabel(QStringLiteral("Portfolio Sections"), 15, QFont::DemiBold, core::AppColors::primaryText, sidebar);
    heading->setContentsMargins(8, 0, 0, 8);
    column->addWidget(heading);
    for (const EditorSectionInfo& info : editorSections()) {
        auto* item = new QToolButton(sidebar);
        item->setObjectName(QStringLiteral("sectionItem"));
        // Qt reads a single ampersand in a button text as the mark of a shortcut key and hides it.
        // Doubling it keeps it visible: "A & B" is set as "A && B" and shown as "A & B".
        item->setText(QString(info.label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setCheckable(true);
        item->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        item->setIconSize(QSize(18, 18));
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        item->setCursor(Qt::PointingHandCursor);
        // A copy for the click handler, which runs long after this loop has ended.
        const EditorSection section = info.section;
        connect(item, &QToolButton::clicked, this, [this, section] { selectSection(section); });
        m_sectionButtons << item;
        column->addWidget(item);
    }
    column->addStretch();
    return sidebar;
}

// The form and the section host both stay in the column for good, and redraw() shows one of them
// at a time. The form therefore keeps its typed values while another section is open, and
// savePortfolio() can read them from there.
QWidget* PortfolioEditorPage::buildMain()
{
    auto* main = new QWidget(this);
    main->setObjectName(QStringLiteral("editorMain"));
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(24, 24, 24, 32);
    column->setSpacing(16);
    column->addWidget(previewPanel(main));
    column->addWidget(core::styledLabel(QStringLiteral("Content Editor"), 18, QFont::DemiBold, core::AppColors::primaryText, main));
    m_basicInfo = new BasicInfoForm(main);
    m_sectionHost = new SectionHost(main);
    column->addWidget(m_basicInfo);
    column->addWidget(m_sectionHost);
    column->addStretch();
    return main;
}

// Goes by the route's portfolio and not by m_current, so the title does not change while the page
// is open.
QString PortfolioEditorPage::title() const
{
    return m_routePortfolio ? QStringLiteral("Edit Portfolio") : QStringLiteral("Create Portfolio");
}

// At 1024 and wider the sidebar is a 240 wide column at the left and the main area scrolls by
// itself; narrower, the sidebar stands above the main area in one scrolling column.
void PortfolioEditorPage::arrangeBody()
{
    // Measures the whole window, not the page, so the choice does not depend on how much room the
    // surroundings leave to the page.
    const bool wide = window()->width() >= kWideFrom;
    // Nothing is rebuilt while the window stays on the same side of the limit. The test of m_body
    // forces the first build: at a width of 800, wide is false and m_wide starts as false too, so
    // comparing the two alone would leave the page without a body.
    if (m_body && wide == m_wide)
        return;
    m_wide = wide;
    // Keep the two parts while their old frame goes.
    m_sidebar->setParent(this);
    // Deleting m_body deletes its children, so both parts must belong to the page before that
    // happens. On the first call m_body is null and the delete does nothing.
    m_main->setParent(this);
    delete m_body;
    if (wide) {
        m_body = new QWidget(this);
        auto* row = new QHBoxLayout(m_body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // Sets the minimum and the maximum width together; the narrow arrangement has to undo
        // both.
        m_sidebar->setFixedWidth(kSidebarWidth);
        m_sidebar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        row->addWidget(m_sidebar);
        QScrollArea* scroll = scrollArea(m_body);
        scroll->setObjectName(QStringLiteral("editorMainScroll"));
        // The scroll area takes ownership of m_main, which is why it must be pulled out again
        // before the next change of arrangement.
        scroll->setWidget(m_main);
        row->addWidget(scroll, 1);
    } else {
        QScrollArea* scroll = scrollArea(this);
        scroll->setObjectName(QStringLiteral("editorBodyScroll"));
        auto* column = new QWidget(scroll);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // Lifts the fixed width left over from a wide arrangement. Without this the sidebar would
        // stay 240 wide above the content instead of filling the column.
        m_sidebar->setMinimumWidth(0);
        m_sidebar->setMaximumWidth(QWIDGETSIZE_MAX);
        m_sidebar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        layout->addWidget(m_sidebar);
        layout->addWidget(m_main);
        scroll->setWidget(column);
        m_body = scroll;
    }
    m_pageLayout->addWidget(m_body, 1);
    // Changing the parent of a widget hides it in Qt, so both parts have to be shown again
    // explicitly.
    m_sidebar->show();
    m_main->show();
}

// Packs the editor's working copies for the hosted section, together with the callback through
// which a section reports a changed theme. When no theme exists, a default one is passed and
// hasTheme is false; m_theme itself stays empty.
SectionInputs PortfolioEditorPage::sectionInputs()
{
    const QString portfolioId = m_routePortfolio ? m_routePortfolio->id : QString();
    SectionInputs inputs{.portfolioId = portfolioId,
                         .galleries = m_galleries,
                         .projects = m_projects,
                         .services = m_services,
                         .testimonials = m_testimonials,
                         .socialLinks = m_socialLinks,
                         .theme = m_theme.value_or(defaultTheme(portfolioId, core::DateTime::now())),
                         .hasTheme = m_theme.has_value(),
                         .themeChanged = {}};
    // A section may hold this callback longer than the page lives, hence the QPointer and the
    // test. The theme and its flag are set before redraw(), because redraw() calls sectionInputs()
    // again and must hand out the new theme.
    inputs.themeChanged = [page = QPointer<PortfolioEditorPage>(this)](const PortfolioTheme& theme) {
        if (!page)
            return;
        page->m_theme = theme;
        page->m_themeUnsaved = true;
        page->redraw();
    };
    return inputs;
}

// Uses the same fallback as sectionInputs(), so a portfolio saved without a visit to the theme
// section still gets a complete theme.
PortfolioTheme PortfolioEditorPage::themeToSave() const
{
    return m_theme.value_or(defaultTheme(m_routePortfolio ? m_routePortfolio->id : QString(), core::DateTime::now()));
}

void PortfolioEditorPage::selectSection(EditorSection section)
{
    // Check messages go away only on a real change of section; a click on the section already open
    // keeps them.
    if (section != m_section)
        m_basicInfo->clearChecks();
    m_section = section;
    // Needed even when the section is unchanged: the click has just toggled the checkable button,
    // and redraw() checks it again.
    redraw();
}

// Brings the widgets in line with m_section, m_current and m_busy. It changes none of these, so it
// can be called after any change of state once the constructor has built the widgets.
void PortfolioEditorPage::redraw()
{
    // setChecked() does not emit clicked(), so this does not lead back into selectSection().
    for (qsizetype i = 0; i < m_sectionButtons.size(); ++i)
        m_sectionButtons[i]->setChecked(editorSections().at(size_t(i)).section == m_section);
    for (qsizetype i = 0; i < m_sectionButtons.size(); ++i) {
        const EditorSectionInfo& info = editorSections().at(size_t(i));
        const bool selected = info.section == m_section;
        m_sectionButtons[i]->setIcon(
            core::paintedIcon(info.icon, selected ? QColor(Qt::white) : core::AppColors::secondaryText, 18));
    }
    const bool basicInfo = m_section == EditorSection::BasicInfo;
    m_basicInfo->setVisible(basicInfo);
    m_sectionHost->setVisible(!basicInfo);
    // The host is emptied while the form is shown; otherwise it gets freshly gathered inputs on
    // each redraw, which is how a stored list or a new theme reaches the open section.
    if (basicInfo)
        m_sectionHost->clear();
    else
        m_sectionHost->present(m_section, sectionInputs());

    m_save->setBusy(m_busy);
    m_publish->setVisible(m_current.has_value());
    if (m_current) {
        const bool published = m_current->status == PortfolioStatus::published;
        // Only the published status offers "Unpublish"; every other one, such as draft, offers
        // "Publish".
        if (published)
            m_publish->setLook(core::paintedIcon(core::Glyph::Unpublish, QColor(Qt::white)), QStringLiteral("Unpublish"),
                               QStringLiteral("Unpublishing..."), core::AppColors::error);
        else
            m_publish->setLook(core::paintedIcon(core::Glyph::Publish, QColor(Qt::white)), QStringLiteral("Publish"),
                               QStringLiteral("Publishing..."), core::AppColors::warning);
        m_publish->setBusy(m_busy);
    }
}

// One flag serves both buttons, so a running save also marks the publish button as busy, and the
// other way round.
void PortfolioEditorPage::setBusy(bool busy)
{
    m_busy = busy;
    redraw();
}

// Gathers the form, the working copies and the kept parts of m_current into one entity and sends
// it as a create or an update. The flag stays set after sending; requestFinished() clears it when
// the outcome arrives.
void PortfolioEditorPage::savePortfolio()
{
    if (m_busy)
        return;
    // Only the fields on screen are checked: on another section the container's checks apply.
    if (m_section == EditorSection::BasicInfo && !m_basicInfo->check())
        return;
    setBusy(true);
    const auto& user = core::BlocProvider::of<core::SignedInUserService>(this).user();
    if (!user) {
        // Nothing has been sent at this point, so no outcome would ever clear the flag; it has to
        // be released here.
        setBusy(false);
        core::showFailureSnackBar(this, QStringLiteral("User not authenticated"));
        return;
    }
    const core::DateTime now = core::DateTime::now();
    // The form supplies email, phone and website. The address parts come from the current
    // portfolio, since building ContactInfo from the form alone would blank them.
    const ContactInfo kept = m_current ? m_current->contactInfo : ContactInfo{};
    PortfolioEntity portfolio{
        .id = m_current ? m_current->id : QString(),
        .name = m_basicInfo->name(),
        .description = m_basicInfo->description(),
        .profileImageUrl = m_current ? m_current->profileImageUrl : std::nullopt,
        .logoUrl = m_current ? m_current->logoUrl : std::nullopt,
        .contactInfo = ContactInfo{.email = m_basicInfo->email(),
                                   .phone = m_basicInfo->phone(),
                                   .website = m_basicInfo->website(),
                                   .address = kept.address,
                                   .city = kept.city,
                                   .state = kept.state,
                                   .country = kept.country,
                                   .postalCode = kept.postalCode},
        .galleries = m_galleries ? m_galleries : makeList<PortfolioGalleryItem>({}),
        .projects = m_projects ? m_projects : makeList<PortfolioProject>({}),
        .services = m_services ? m_services : makeList<PortfolioService>({}),
        .testimonials = m_testimonials ? m_testimonials : makeList<PortfolioTestimonial>({}),
        .socialLinks = m_socialLinks ? m_socialLinks : makeList<SocialLink>({}),
        .theme = themeToSave(),
        .status = m_current ? m_current->status : PortfolioStatus::draft,
        .createdAt = m_current ? m_current->createdAt : now,
        .updatedAt = now,
    };
    auto& bloc = core::BlocProvider::of<PortfolioManagementBloc>(this);
    // Without a stored portfolio the entity goes out whole, with an empty id, draft status and
    // equal creation and update times.
    if (!m_current) {
        bloc.add(CreatePortfolio{context(), std::move(portfolio)});
        return;
    }
    // Only what this page edits: lists that the sections stored meanwhile stay.
    bloc.add(UpdatePortfolio{context(), std::move(portfolio),
                             PortfolioFieldSet{PortfolioField::name, PortfolioField::description,
                                               PortfolioField::contactInfo, PortfolioField::theme}});
}

// Does nothing until a stored portfolio exists or while a request is running. The flag is set
// before the event is added, so an outcome delivered during add() would still find it set and
// clear it, rather than being overtaken by it.
void PortfolioEditorPage::handlePublishUnpublish()
{
    if (!m_current || m_busy)
        return;
    auto& bloc = core::BlocProvider::of<PortfolioManagementBloc>(this);
    // The container's publishing or archiving state follows at once; the page is busy from here.
    setBusy(true);
    if (m_current->status == PortfolioStatus::published)
        bloc.add(ArchivePortfolio{context(), m_current->id});
    else
        bloc.add(PublishPortfolio{context(), m_current->id});
}

// Accepts the page itself and the widgets inside it. isAncestorOf() is false for the page itself,
// hence the separate comparison, and it also requires both widgets to be in the same window. A
// context without a widget never matches.
bool PortfolioEditorPage::sentFromHere(const core::ViewContext& sender) const
{
    return sender.widget && (sender.widget == this || isAncestorOf(sender.widget));
}

// The outcomes of the requests of this page and its sections; those of other pages, and of an
// editor opened before, do not count here.
void PortfolioEditorPage::requestFinished(const core::ViewContext& sender, const PortfolioManagementState& outcome)
{
    if (!sentFromHere(sender))
        return;
    // Sections send requests under their own widget. Their outcomes update the page but must not
    // clear the flag: a gallery stored while a save is running would otherwise release the buttons
    // too early.
    const bool ownRequest = sender.widget == this;
    if (ownRequest)
        m_busy = false;
    const QString ownId = m_routePortfolio ? m_routePortfolio->id : QString();
    if (const auto* created = std::get_if<PortfolioCreated>(&outcome); created && ownRequest) {
        // This branch returns before the common redraw() at the end, so the idle buttons are drawn
        // here.
        redraw();
        core::showSuccessSnackBar(this, QStringLiteral("Portfolio created successfully!"));
        // Leaves for the dashboard only if the user is still on this page; someone who has moved
        // on meanwhile is not pulled away.
        if (core::AppRouter::router().currentPage() == this)
            core::AppRouter::go(QStringLiteral("/portfolio/dashboard"));
        return;
    }
    // Being sent from here is not enough: the outcome must also carry the id of the portfolio this
    // page was opened for.
    if (const auto* updated = std::get_if<PortfolioUpdated>(&outcome); updated && updated->portfolio.id == ownId) {
        takeOver(updated->portfolio, ownRequest);
        core::showSuccessSnackBar(this, QStringLiteral("Portfolio updated successfully!"));
    } else if (const auto* published = std::get_if<PortfolioPublished>(&outcome);
               published && published->portfolio.id == ownId) {
        // Only the current portfolio is replaced, not the lists or the theme, so a theme still
        // waiting to be saved survives publishing.
        m_current = published->portfolio;
        core::showSuccessSnackBar(this, QStringLiteral("Portfolio published successfully!"));
    } else if (const auto* archived = std::get_if<PortfolioArchived>(&outcome);
               archived && archived->portfolio.id == ownId) {
        m_current = archived->portfolio;
        core::showSuccessSnackBar(this, QStringLiteral("Portfolio unpublished successfully!"));
    } else if (const QString* message = failureMessageOf(outcome)) {
        core::showFailureSnackBar(this, *message);
    }
    // Shows the new state, for instance the switch from "Publish" to "Unpublish" once m_current
    // carries the published status.
    redraw();
}

// The stored portfolio becomes the current one; its lists become the editor's, and so does its
// theme unless the editor holds a theme that no save has stored yet.
void PortfolioEditorPage::takeOver(const PortfolioEntity& stored, bool fromOwnSave)
{
    m_current = stored;
    m_galleries = stored.galleries;
    m_projects = stored.projects;
    m_services = stored.services;
    m_testimonials = stored.testimonials;
    m_socialLinks = stored.socialLinks;
    // The comparison covers a theme picked while a save was running. If theme A was sent and B
    // chosen meanwhile, the stored A differs from B, so B stays marked as unsaved and is not
    // overwritten below.
    if (fromOwnSave && m_themeUnsaved && m_theme == stored.theme)
        m_themeUnsaved = false;
    if (!m_themeUnsaved)
        m_theme = stored.theme;
}

// Runs on each size change, but arrangeBody() returns early unless the window has crossed the
// width limit.
void PortfolioEditorPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeBody();
}

// By now the page stands in its real window, so the width measured in the constructor may no
// longer hold.
void PortfolioEditorPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    arrangeBody();
}

} // namespace kv::portfolio
