/*
 * Shows the container's portfolios through three stacked bodies, spinner, cards and error, and
 * turns clicks into container events or route changes. A state arrives in render, which picks the
 * body with pageFor, and in react, which adds a snack bar for one kind of failure. The list of the
 * last successful state stays in m_portfolios; refreshVisible derives the shown list from it, so
 * searching and sorting need no request. Publishing and deleting only send events, and their
 * results return as states. The bodies must be built before the container is subscribed to,
 * because render writes into their widgets.
 */
#include "features/portfolio/presentation/pages/portfolio_dashboard_page.h"

#include "core/bloc/bloc_provider.h"
#include "core/bloc/view_context.h"
#include "core/router/router.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_functions.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/painted_icons.h"
#include "core/widgets/snack_bar.h"
#include "features/portfolio/presentation/bloc/portfolio_management_bloc.h"
#include "features/portfolio/presentation/widgets/dashboard_rules.h"
#include "features/portfolio/presentation/widgets/delete_portfolio_dialog.h"
#include "features/portfolio/presentation/widgets/portfolio_grid_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::portfolio {
namespace {

// Positions in m_views: they must match the order of the addWidget calls in the constructor, since
// render passes them straight to setCurrentIndex.
constexpr int kSpinnerPage = 0;
constexpr int kLoadedPage = 1;
constexpr int kErrorPage = 2;
constexpr int kFreeSpaceBelow = 80;
constexpr auto kCopyNotice = std::chrono::seconds(2);

// The body each class of state shows.
int pageFor(const PortfolioManagementState& state)
{
    // Success types are listed by name; of the rest, those with a `message` are errors and the
    // others spin. So PortfolioDeleted gives 1, DeletePortfolioFailed 2 and DeletingPortfolio 0. A
    // new success type missing from the list would still compile, but show the spinner.
    return std::visit(
        [](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, PortfoliosLoaded> || std::is_same_v<S, PortfolioCreated> ||
                          std::is_same_v<S, PortfolioUpdated> || std::is_same_v<S, PortfolioPublished> ||
                          std::is_same_v<S, PortfolioArchived> || std::is_same_v<S, PortfolioDeleted>)
                return kLoadedPage;
            else if constexpr (requires { s.message; })
                return kErrorPage;
            else
                return kSpinnerPage;
        },
        state);
}

} // namespace

PortfolioDashboardPage::PortfolioDashboardPage(QWidget* parent)
    : QWidget(parent)
    , m_views(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("portfolioDashboardPage"));
    m_views->addWidget(core::loadingView(QStringLiteral("portfoliosSpinner"), this));
    m_views->addWidget(buildLoadedPage());
    m_views->addWidget(buildErrorView());

    auto& bloc = core::BlocProvider::of<PortfolioManagementBloc>(this);
    core::blocBuilder(bloc, this, [this](const PortfolioManagementState& state) { render(state); });
    core::blocListener(bloc, this, [this](const PortfolioManagementState& state) { react(state); });
    // Sent after both subscriptions are in place, so the states that the request causes reach
    // render and react.
    loadPortfolios();
}

// Serves the first load and the retry button of the error body. Nothing is returned: the outcome
// comes back as a state.
void PortfolioDashboardPage::loadPortfolios()
{
    core::BlocProvider::of<PortfolioManagementBloc>(this).add(LoadPortfolios{core::ViewContext{this}});
}

QWidget* PortfolioDashboardPage::buildLoadedPage()
{
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("portfolioDashboardScroll"));
    // The content takes the viewport's width and there is no horizontal bar, so the cards are
    // fitted through the margins and column count set in updateGeometry.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget(m_scroll);
    m_content->setObjectName(QStringLiteral("portfolioDashboardContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setSpacing(0);
    m_contentLayout->addWidget(buildHeader(m_content));
    m_contentLayout->addSpacing(8);
    QLabel* line = core::styledLabel(QStringLiteral("Create and manage your professional portfolios. Showcase your work to the world."),
                         13, QFont::Normal, core::AppColors::secondaryText, m_content);
    line->setWordWrap(true);
    m_contentLayout->addWidget(line);
    m_contentLayout->addSpacing(24);
    // Runs while m_grid and m_emptyPanel are still null. That works because building the row calls
    // only updateSortButton; refreshVisible, which uses both, is merely connected to signals here.
    m_contentLayout->addWidget(buildToolRow(m_content));
    m_contentLayout->addSpacing(24);
    m_grid = new PortfolioGridView(m_content);
    m_contentLayout->addWidget(m_grid);
    // Takes the grid's place in the column: refreshVisible shows one of the two and hides the
    // other.
    m_emptyPanel = buildEmptyPanel(m_content);
    m_contentLayout->addWidget(m_emptyPanel);
    m_contentLayout->addSpacing(kFreeSpaceBelow);
    // Takes up the spare height, so a short list stays at the top of a tall viewport instead of
    // being spread over it.
    m_contentLayout->addStretch();
    m_scroll->setWidget(m_content);

    connect(m_grid, &PortfolioGridView::editRequested, this, &PortfolioDashboardPage::editPortfolio);
    connect(m_grid, &PortfolioGridView::publishRequested, this, &PortfolioDashboardPage::publishPortfolio);
    connect(m_grid, &PortfolioGridView::shareRequested, this, &PortfolioDashboardPage::copyPortfolioUrl);
    connect(m_grid, &PortfolioGridView::deleteRequested, this, &PortfolioDashboardPage::confirmDeletion);
    return m_scroll;
}

QWidget* PortfolioDashboardPage::buildHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* back = new QToolButton(header);
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(core::paintedIcon(core::Glyph::ArrowBack, core::AppColors::primaryText, 22));
    back->setIconSize(QSize(22, 22));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, [] { core::AppRouter::go(QStringLiteral("/home")); });
    row->addWidget(back);
    row->addWidget(core::styledLabel(QStringLiteral("My Portfolios"), 26, QFont::Bold, core::AppColors::primaryText, header));
    row->addStretch();
    return header;
}

QWidget* PortfolioDashboardPage::buildToolRow(QWidget* parent)
{
    auto* tools = new QWidget(parent);
    auto* row = new QHBoxLayout(tools);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_search = new QLineEdit(tools);
    m_search->setObjectName(QStringLiteral("portfolioSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search portfolios"));
    m_search->setMaximumWidth(420);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(core::paintedIcon(core::Glyph::Search, core::AppColors::mutedText), QLineEdit::LeadingPosition);
    m_sort = new QPushButton(QStringLiteral("Sort"), tools);
    m_sort->setObjectName(QStringLiteral("sortButton"));
    m_sort->setCursor(Qt::PointingHandCursor);
    auto* create = new QPushButton(core::paintedIcon(core::Glyph::Add, QColor(Qt::white)), QStringLiteral("New Portfolio"), tools);
    create->setObjectName(QStringLiteral("newPortfolioButton"));
    create->setCursor(Qt::PointingHandCursor);
    // The search takes the row up to its 420; what is left stays empty after the buttons.
    row->addWidget(m_search, 1);
    row->addWidget(m_sort);
    row->addWidget(create);
    row->addStretch();

    // Also runs when the clear button empties the field. The text is kept in m_query because a
    // sort click or a new state has to filter by it again.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text;
        refreshVisible();
    });
    connect(m_sort, &QPushButton::clicked, this, [this] {
        // Starting from AToZ, the first click gives ZToA and the second AToZ again. The flip comes
        // first because both calls below read m_order.
        m_order = m_order == core::SortOrder::AToZ ? core::SortOrder::ZToA : core::SortOrder::AToZ;
        updateSortButton();
        refreshVisible();
    });
    // Opens the editor without a portfolio; editPortfolio uses the same route but passes one
    // along.
    connect(create, &QPushButton::clicked, this, [] { core::AppRouter::go(QStringLiteral("/portfolio/editor")); });
    // Gives the button its first icon and tooltip, which otherwise only a click would set.
    updateSortButton();
    return tools;
}

QWidget* PortfolioDashboardPage::buildEmptyPanel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("emptyPortfoliosPanel"));
    auto* icon = new QLabel(panel);
    icon->setPixmap(core::paintedIcon(core::Glyph::Work, core::AppColors::mutedText, 64).pixmap(64, 64));
    auto* create = new QPushButton(core::paintedIcon(core::Glyph::Add, QColor(Qt::white)),
                                   QStringLiteral("Create New Portfolio"), panel);
    create->setObjectName(QStringLiteral("createPortfolioButton"));
    create->setCursor(Qt::PointingHandCursor);
    connect(create, &QPushButton::clicked, this, [] { core::AppRouter::go(QStringLiteral("/portfolio/editor")); });
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 48, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(core::styledLabel(QStringLiteral("No portfolios yet"), 18, QFont::DemiBold, core::AppColors::primaryText, panel),
                      0, Qt::AlignHCenter);
    layout->addWidget(core::styledLabel(QStringLiteral("Create your first portfolio to showcase your work."), 13, QFont::Normal,
                            core::AppColors::secondaryText, panel),
                      0, Qt::AlignHCenter);
    layout->addSpacing(6);
    layout->addWidget(create, 0, Qt::AlignHCenter);
    return panel;
}

// No back arrow here: the menu bar above stays usable.
QWidget* PortfolioDashboardPage::buildErrorView()
{
    const core::LoadFailureView parts = core::loadFailureView(
        core::paintedIcon(core::Glyph::Error, core::AppColors::error, 48).pixmap(48, 48),
        QStringLiteral("Failed to load portfolios"), QStringLiteral("portfolios"), this);
    // The label is kept because render writes each failure's text into it and errorMessage reads
    // it back. The retry button needs no member, as it is connected right here.
    m_errorMessage = parts.message;
    connect(parts.retry, &QPushButton::clicked, this, &PortfolioDashboardPage::loadPortfolios);
    return parts.view;
}

PortfolioDashboardPage::View PortfolioDashboardPage::currentView() const
{
    // Read from the stack instead of being stored, so it cannot disagree with the body on show.
    switch (m_views->currentIndex()) {
    case kLoadedPage:
        return View::Loaded;
    case kErrorPage:
        return View::Error;
    default:
        return View::Spinner;
    }
}

bool PortfolioDashboardPage::showsEmptyPanel() const
{
    // isHidden tells whether the panel itself was hidden, so the answer also holds while the page
    // is not on screen, where isVisible would be false. The view is checked too, because the panel
    // keeps its flag while the spinner or error body is up.
    return currentView() == View::Loaded && !m_emptyPanel->isHidden();
}

QString PortfolioDashboardPage::errorMessage() const
{
    // Keeps the last failure's text after another body has taken over, since render writes the
    // label only for failures; check currentView to know whether it is current.
    return m_errorMessage->text();
}

void PortfolioDashboardPage::render(const PortfolioManagementState& state)
{
    // A body is filled before it is switched to, so it does not come up with the previous state's
    // data. The two dereferences rely on pageFor: types sent to the loaded body have `portfolios`,
    // those sent to the error body have a `message`. In-progress states and failures leave
    // m_portfolios as it was.
    const int page = pageFor(state);
    if (page == kLoadedPage) {
        m_portfolios = *portfoliosOf(state);
        refreshVisible();
    } else if (page == kErrorPage) {
        m_errorMessage->setText(*failureMessageOf(state));
    }
    m_views->setCurrentIndex(page);
}

void PortfolioDashboardPage::react(const PortfolioManagementState& state)
{
    // Null for the other failure types, which show on the error body only. The visibility test
    // keeps a page that is not on screen from raising a snack bar.
    const auto* failed = std::get_if<PortfolioOperationFailed>(&state);
    if (failed && isVisible())
        core::showFailureSnackBar(this, failed->message);
}

// The shown list is made afresh from the container's list on every redraw; the hovered card
// stays at its position.
void PortfolioDashboardPage::refreshVisible()
{
    // Filters the full list, not the one shown before, so shortening the search text brings
    // portfolios back.
    PortfolioList visible = visiblePortfolios(m_portfolios, m_query, m_order);
    // Must be read before the list is moved into the model, after which its content can no longer
    // be relied on. It describes the filtered list, not m_portfolios.
    const bool empty = visible.isEmpty();
    m_grid->portfolioModel()->setPortfolios(std::move(visible));
    m_grid->setVisible(!empty);
    m_emptyPanel->setVisible(empty);
}

void PortfolioDashboardPage::updateSortButton()
{
    // Icon and tooltip tell the order in force, not the one the next click would bring: AToZ shows
    // the up arrow.
    const bool ascending = m_order == core::SortOrder::AToZ;
    m_sort->setIcon(core::paintedIcon(ascending ? core::Glyph::ArrowUp : core::Glyph::ArrowDown, QColor(Qt::white)));
    m_sort->setToolTip(ascending ? QStringLiteral("Sort A–Z") : QStringLiteral("Sort Z–A"));
}

void PortfolioDashboardPage::editPortfolio(const PortfolioEntity& portfolio)
{
    core::AppRouter::go(QStringLiteral("/portfolio/editor"), portfolio);
}

void PortfolioDashboardPage::publishPortfolio(const PortfolioEntity& portfolio)
{
    // Only the id is sent, and the card is not touched here; it changes when a success state
    // brings a new list.
    core::BlocProvider::of<PortfolioManagementBloc>(this).add(PublishPortfolio{core::ViewContext{this}, portfolio.id});
}

void PortfolioDashboardPage::copyPortfolioUrl(const PortfolioEntity& portfolio)
{
    // Involves no container event, so no state follows and the page keeps its body and scroll
    // position.
    core::AppFunctions::copyToClipboard(portfolioLink(portfolio.id));
    core::showSuccessSnackBar(this, QStringLiteral("Portfolio URL copied to clipboard!"), kCopyNotice);
}

void PortfolioDashboardPage::confirmDeletion(const PortfolioEntity& portfolio)
{
    auto* dialog = DeletePortfolioDialog::showOver(this, portfolio);
    // Nothing is deleted until the dialog confirms. The handler uses the id from the signal and
    // does not capture `portfolio`, a reference that may be gone by then. With `this` as context,
    // the connection ends with the page.
    connect(dialog, &DeletePortfolioDialog::confirmed, this, [this](const QString& portfolioId) {
        core::BlocProvider::of<PortfolioManagementBloc>(this).add(DeletePortfolio{core::ViewContext{this}, portfolioId});
    });
}

// Measures the whole window, not the page, for both margins and columns. The name hides
// QWidget::updateGeometry, which is not virtual: calls inside this class come here, while Qt's own
// layout calls still reach the base function.
void PortfolioDashboardPage::updateGeometry()
{
    const int windowWidth = window()->width();
    const PageMargins margins = dashboardMargins(windowWidth);
    m_contentLayout->setContentsMargins(margins.side, margins.vertical, margins.side, margins.vertical);
    m_grid->setColumnCount(core::cardGridColumns(windowWidth));
}

void PortfolioDashboardPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateGeometry();
}

void PortfolioDashboardPage::showEvent(QShowEvent* event)
{
    // The page can be shown in a window whose width differs from the one last measured, so margins
    // and columns are worked out again here and not only on a resize.
    QWidget::showEvent(event);
    updateGeometry();
}

} // namespace kv::portfolio
