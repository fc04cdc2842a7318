/*
 * Builds the project page and keeps it in step with the bloc. An outer stack switches between the
 * spinner and the body; inside the body, under the header, an inner stack switches between the
 * empty panel, the grid and the error view. States arrive along two paths: render picks the view
 * and stores the list, while react shows passing messages. Searching and sorting work on that
 * stored list alone and send nothing to the bloc, whereas loading, retrying, creating and renaming
 * go through it.
 */
#include "features/home/presentation/pages/home_page.h"

#include "core/bloc/bloc_provider.h"
#include "core/bloc/view_context.h"
#include "core/router/router.h"
#include "core/theme/app_theme.h"
#include "core/widgets/network_image_cache.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/painted_icons.h"
#include "core/widgets/snack_bar.h"
#include "features/home/presentation/bloc/project_bloc.h"
#include "features/home/presentation/widgets/new_project_dialog.h"
#include "features/home/presentation/widgets/project_grid_view.h"
#include "features/home/presentation/widgets/rename_project_dialog.h"
#include "features/home/presentation/widgets/user_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace kv::home {
namespace {

// These indices follow the order in which the constructor adds the two views to m_views; change
// both together.
constexpr int kSpinnerPage = 0;
constexpr int kBodyPage = 1;

} // namespace

HomePage::HomePage(QWidget* parent)
    : QWidget(parent)
    , m_views(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("homePage"));
    m_views->addWidget(core::loadingView(QStringLiteral("projectsSpinner"), this));
    m_views->addWidget(buildBody());

    // The body is built before the bloc is hooked up, because render writes to the error label,
    // the grid and the inner stack.
    auto& bloc = core::BlocProvider::of<ProjectBloc>(this);
    core::blocBuilder(bloc, this, [this](const ProjectState& state) { render(state); });
    core::blocListener(bloc, this, [this](const ProjectState& state) { react(state); });
    // Every visit to the page loads the list anew.
    bloc.add(LoadProjects{core::ViewContext{this}});
}

QWidget* HomePage::buildBody()
{
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(32, 28, 32, 0);
    column->setSpacing(20);
    // The header is built while m_content and m_grid are still null. That works because building
    // it only calls updateSortButton; refreshVisible, which needs both, runs only on typing, a
    // sort click or a state.
    column->addWidget(buildHeader());

    m_content = new QStackedWidget(body);
    m_emptyPanel = buildEmptyPanel();
    m_grid = new ProjectGridView(body);
    m_errorView = buildErrorView();
    // The rest of the class finds these pages by pointer, so their order matters only for which
    // one is current at first.
    m_content->addWidget(m_emptyPanel);
    m_content->addWidget(m_grid);
    m_content->addWidget(m_errorView);
    column->addWidget(m_content, 1);

    connect(m_grid, &ProjectGridView::openRequested, this, &HomePage::openProject);
    connect(m_grid, &ProjectGridView::renameRequested, this, &HomePage::renameProject);
    return body;
}

// Title, line and controls on the left, the user box on the right. At the window's minimum
// width every control keeps its full size.
QWidget* HomePage::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    // Created without a parent; row->addLayout below hands it over to the header's layout.
    auto* left = new QVBoxLayout();
    left->setSpacing(6);
    left->addWidget(core::styledLabel(QStringLiteral("Projects"), 26, QFont::Bold, core::AppColors::primaryText, header));
    QLabel* line = core::styledLabel(QStringLiteral("Browse, continue, or create a new project. Everything in one place."), 13,
                         QFont::Normal, core::AppColors::secondaryText, header);
    line->setWordWrap(true);
    left->addWidget(line);
    auto* controls = new QHBoxLayout();
    controls->setSpacing(10);
    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("projectSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search projects"));
    m_search->setMinimumWidth(220);
    m_search->setMaximumWidth(420);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(core::paintedIcon(core::Glyph::Search, core::AppColors::mutedText), QLineEdit::LeadingPosition);
    m_sort = new QPushButton(QStringLiteral("Sort"), header);
    m_sort->setObjectName(QStringLiteral("sortButton"));
    m_sort->setCursor(Qt::PointingHandCursor);
    auto* newProject = new QPushButton(core::paintedIcon(core::Glyph::Add, QColor(Qt::white)), QStringLiteral("New Project"), header);
    newProject->setObjectName(QStringLiteral("newProjectButton"));
    newProject->setCursor(Qt::PointingHandCursor);
    controls->addWidget(m_search, 1);
    controls->addWidget(m_sort);
    controls->addWidget(newProject);
    controls->addStretch();
    left->addSpacing(8);
    left->addLayout(controls);
    row->addLayout(left, 1);
    m_userBox = new UserBox(header);
    row->addWidget(m_userBox, 0, Qt::AlignTop);

    // Each keystroke filters the stored list anew, without a request.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_searchText = text;
        refreshVisible();
    });
    connect(m_sort, &QPushButton::clicked, this, [this] {
        m_order = m_order == SortOrder::AToZ ? SortOrder::ZToA : SortOrder::AToZ;
        updateSortButton();
        refreshVisible();
    });
    connect(newProject, &QPushButton::clicked, this, [this] { NewProjectDialog::showOver(this); });
    // Gives the button its first icon and tooltip, matching the initial order.
    updateSortButton();
    return header;
}

QWidget* HomePage::buildEmptyPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("emptyProjectsPanel"));
    auto* picture = new QLabel(panel);
    picture->setPixmap(QPixmap::fromImage(core::NetworkImageCache::studioPicture(QSize(120, 120))));
    auto* create = new QPushButton(core::paintedIcon(core::Glyph::Add, QColor(Qt::white)), QStringLiteral("Create New Project"), panel);
    create->setCursor(Qt::PointingHandCursor);
    connect(create, &QPushButton::clicked, this, [this] { NewProjectDialog::showOver(this); });
    auto* layout = new QVBoxLayout(panel);
    layout->setSpacing(10);
    layout->addStretch();
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addWidget(core::styledLabel(QStringLiteral("No projects yet"), 18, QFont::DemiBold, core::AppColors::primaryText, panel),
                      0, Qt::AlignHCenter);
    layout->addWidget(core::styledLabel(QStringLiteral("Create your first project to get started."), 13, QFont::Normal,
                            core::AppColors::secondaryText, panel),
                      0, Qt::AlignHCenter);
    layout->addSpacing(6);
    layout->addWidget(create, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    return panel;
}

QWidget* HomePage::buildErrorView()
{
    const core::LoadFailureView parts = core::loadFailureView(
        style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48), QStringLiteral("Failed to load projects"),
        QStringLiteral("projects"), this);
    // Kept because render fills in the text on each failure and errorMessage reads it back.
    m_errorMessage = parts.message;
    connect(parts.retry, &QPushButton::clicked, this, [this] {
        // The bloc is looked up at the click, and the refresh it receives becomes a LoadProjects.
        core::BlocProvider::of<ProjectBloc>(this).add(RefreshProjects{core::ViewContext{this}});
    });
    return parts.view;
}

HomePage::View HomePage::currentView() const
{
    // The outer stack is asked first, because the inner one keeps its last page while the spinner
    // covers it. The empty panel counts as List.
    if (m_views->currentIndex() == kSpinnerPage)
        return View::Spinner;
    return m_content->currentWidget() == m_errorView ? View::Error : View::List;
}

bool HomePage::showsEmptyPanel() const
{
    // Looks at the inner stack only, so this can be true while the spinner is in front.
    return m_content->currentWidget() == m_emptyPanel;
}

QString HomePage::errorMessage() const
{
    return m_errorMessage->text();
}

void HomePage::render(const ProjectState& state)
{
    // Tested before projectsOf, which returns null for this state too; in the other order a failed
    // load would end in the spinner.
    if (const auto* failed = std::get_if<LoadProjectsFailed>(&state)) {
        m_errorMessage->setText(failed->message);
        m_content->setCurrentWidget(m_errorView);
        m_views->setCurrentIndex(kBodyPage);
    } else if (const ProjectList* projects = projectsOf(state)) {
        m_projects = *projects;
        // Leaves the error view first, because refreshVisible does not switch pages while that one
        // is current. Without this, a good load after a failed one would keep showing the old
        // error.
        m_content->setCurrentWidget(m_grid);
        refreshVisible();
        // The body comes forward last, when the cards are already up to date.
        m_views->setCurrentIndex(kBodyPage);
    } else {
        // Reached by the initial and busy states. m_projects keeps its old value meanwhile.
        m_views->setCurrentIndex(kSpinnerPage);
    }
}

// Handles only failures and refusals; other states pass without a message here, as the bloc itself
// announces a creation.
void HomePage::react(const ProjectState& state)
{
    if (const auto* loadFailed = std::get_if<LoadProjectsFailed>(&state))
        core::showFailureSnackBar(this, loadFailed->message);
    else if (const auto* createFailed = std::get_if<CreateProjectFailed>(&state))
        core::showFailureSnackBar(this, createFailed->message);
    else if (const auto* updateFailed = std::get_if<UpdateProjectFailed>(&state))
        core::showFailureSnackBar(this, updateFailed->message);
    else if (const auto* refused = std::get_if<ProjectValidationError>(&state))
        core::showValidationSnackBar(this, refused->field + QStringLiteral(": ") + refused->message);
}

void HomePage::refreshVisible()
{
    // Starts from the full m_projects each time, so clearing the search text brings the hidden
    // projects back.
    QList<ProjectEntity> visible = visibleProjects(m_projects, m_searchText, m_order);
    // Searching or sorting leaves a failed load's message in place.
    if (m_content->currentWidget() != m_errorView)
        m_content->setCurrentWidget(visible.isEmpty() ? m_emptyPanel : static_cast<QWidget*>(m_grid));
    // Must come after the emptiness test above, as the list is moved away here. The model is
    // filled even while the error view is in front.
    m_grid->projectModel()->setProjects(std::move(visible));
}

void HomePage::updateSortButton()
{
    // Icon and tooltip show the order in force, not the one a click would bring.
    const bool ascending = m_order == SortOrder::AToZ;
    m_sort->setIcon(core::paintedIcon(ascending ? core::Glyph::ArrowUp : core::Glyph::ArrowDown, QColor(Qt::white)));
    m_sort->setToolTip(ascending ? QStringLiteral("Sort A–Z") : QStringLiteral("Sort Z–A"));
}

void HomePage::openProject(const ProjectEntity& project)
{
    core::AppRouter::go(QStringLiteral("/project-detail"), project);
}

void HomePage::renameProject(const ProjectEntity& project)
{
    // The position is taken from the bloc's full list, not from the filtered and sorted cards: a
    // project third in that list gives 2 even if it is the only card shown. The search uses
    // equality and gives -1 when nothing matches, which the bloc refuses as an invalid index.
    const int index = int(core::BlocProvider::of<ProjectBloc>(this).projects().indexOf(project));
    RenameProjectDialog::showOver(this, project, index);
}

void HomePage::updateColumns()
{
    // The column count depends on the width of the whole window, not on that of the page or grid.
    m_grid->setColumnCount(core::cardGridColumns(window()->width()));
}

void HomePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateColumns();
}

void HomePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // window() can be a different widget once the page has been placed in one, so the count is
    // taken again on showing.
    updateColumns();
}

} // namespace kv::home
