/*
 * Shows one project as a header, a content area and a bar of feature buttons. The content area is
 * a stack of three pages (progress, error and feature), and render() picks one from the
 * container's state. Buttons do not change the page themselves: they add events to
 * ProjectDetailBloc, and the resulting state comes back through render(). The feature view is
 * built on demand, replaced when the feature changes and dropped when the loaded state is left.
 */
#include "features/skeleton/presentation/pages/project_detail_skeleton_page.h"

#include "core/bloc/bloc_provider.h"
#include "core/router/router.h"
#include "core/theme/app_theme.h"
#include "core/widgets/painted_icons.h"
#include "features/skeleton/presentation/bloc/project_detail_bloc.h"
#include "features/skeleton/presentation/widgets/project_feature_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace kv::skeleton {
namespace {

// Sets the order of the buttons from left to right, and is the list that building and styling the
// bar both walk through. A feature missing here would get no button.
constexpr ProjectFeature kFeatures[] = {ProjectFeature::photoSelection, ProjectFeature::digitalAlbum,
                                        ProjectFeature::distribution};

QLabel* text(const QString& value, double size, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(value, parent);
    label->setFont(core::getNormalTextStyle(size, weight).font);
    // The explicit background and border keep a label plain inside a styled parent. color.name()
    // has the form #rrggbb, so a colour's alpha is not carried over.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color.name()));
    return label;
}

QIcon featureIcon(ProjectFeature feature, const QColor& color)
{
    switch (feature) {
    case ProjectFeature::photoSelection:
        return core::paintedIcon(core::Glyph::Photos, color);
    case ProjectFeature::digitalAlbum:
        return core::paintedIcon(core::Glyph::Book, color);
    case ProjectFeature::distribution:
        return core::paintedIcon(core::Glyph::Share, color);
    }
    return {};
}

// Turns a button's feature into the event type the container expects, as each feature has an event
// of its own.
ProjectDetailEvent switchEvent(ProjectFeature feature)
{
    switch (feature) {
    case ProjectFeature::photoSelection:
        return SwitchToPhotoSelection{};
    case ProjectFeature::digitalAlbum:
        return SwitchToDigitalAlbum{};
    case ProjectFeature::distribution:
        return SwitchToDistribution{};
    }
    // Needed for a value outside the enumerators, since the function must return some event.
    return SwitchToPhotoSelection{};
}

} // namespace

ProjectDetailSkeletonPage::ProjectDetailSkeletonPage(home::ProjectEntity project, QWidget* parent)
    : QWidget(parent)
    , m_project(std::move(project))
{
    setObjectName(QStringLiteral("projectDetailPage"));
    // A plain child QWidget does not fill its own background by default, so without this the
    // palette colour set below would not show.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, core::AppColors::pageBackground);
    setPalette(p);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    auto* contentHost = new QWidget(this);
    m_content = new QStackedLayout(contentHost);
    auto* progressView = new QWidget(contentHost);
    auto* progress = new QProgressBar(progressView);
    // Equal minimum and maximum put the bar into Qt's busy mode, which fits a load whose progress
    // is not known.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(160, 6);
    auto* progressLayout = new QVBoxLayout(progressView);
    progressLayout->addWidget(progress, 0, Qt::AlignCenter);
    // The order in which the pages are added gives their indices: 0 progress, 1 error, 2 feature.
    // render() and currentView() convert between these and View, so the two orders must agree.
    m_content->addWidget(progressView);
    m_content->addWidget(buildErrorCard());
    // Stays in the stack for good, while the feature view inside it comes and goes.
    m_featureHost = new QWidget(contentHost);
    auto* featureLayout = new QVBoxLayout(m_featureHost);
    featureLayout->setContentsMargins(0, 0, 0, 0);
    m_content->addWidget(m_featureHost);
    column->addWidget(contentHost, 1);
    column->addWidget(buildToggleBar());

    auto& bloc = core::BlocProvider::of<ProjectDetailBloc>(this);
    // Subscribed after the widgets are built, because render() uses the toggle bar, the stack and
    // the error label.
    core::blocBuilder(bloc, this, [this](const ProjectDetailState& state) { render(state); });
    // Added after the subscription, so the page is already listening when the load reports its
    // states.
    bloc.add(InitializeProjectDetail{m_project.id()});
}

QWidget* ProjectDetailSkeletonPage::buildHeader()
{
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("projectDetailHeader"));
    // The selector names the header's id because QLabel is a QFrame too; a bare QFrame rule would
    // draw the border around the titles as well.
    header->setStyleSheet(QStringLiteral("QFrame#projectDetailHeader { background: %1; border-bottom: 1px solid %2; }")
                              .arg(core::AppColors::panel.name(), core::AppColors::border.name()));
    auto* back = new QPushButton(core::paintedIcon(core::Glyph::ArrowBack, core::AppColors::primaryText, 20), QString(), header);
    back->setObjectName(QStringLiteral("backButton"));
    back->setToolTip(QStringLiteral("Back"));
    back->setFlat(true);
    auto* refresh = new QPushButton(core::paintedIcon(core::Glyph::Refresh, core::AppColors::primaryText, 20), QString(), header);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setFlat(true);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    // Taken from the project given to the constructor, so the name is visible while the load is
    // running or has failed.
    titles->addWidget(text(m_project.name(), 18, QFont::DemiBold, core::AppColors::primaryText, header));
    titles->addWidget(text(QStringLiteral("Project Details"), 12, QFont::Normal, core::AppColors::mutedText, header));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(back);
    row->addLayout(titles, 1);
    row->addWidget(refresh);

    connect(back, &QPushButton::clicked, this, [] { core::AppRouter::go(QStringLiteral("/home")); });
    // A refresh passes through the loading state, so the current feature view is dropped and a
    // fresh one is built when the load succeeds.
    connect(refresh, &QPushButton::clicked, this,
            [this] { core::BlocProvider::of<ProjectDetailBloc>(this).add(RefreshProjectDetail{}); });
    return header;
}

// Builds the error page once, with an empty message that render() fills in later. The outer widget
// fills the stack page and the card is centred inside it.
QWidget* ProjectDetailSkeletonPage::buildErrorCard()
{
    auto* view = new QWidget(this);
    auto* card = new QFrame(view);
    card->setObjectName(QStringLiteral("projectErrorCard"));
    card->setStyleSheet(QStringLiteral("QFrame#projectErrorCard { background: %1; border: 1px solid %2; border-radius: 8px; }")
                            .arg(core::AppColors::panel.name(), core::AppColors::border.name()));
    card->setMaximumWidth(480);
    auto* icon = new QLabel(card);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(40, 40));
    icon->setStyleSheet(QStringLiteral("border: none;"));
    m_errorMessage = text(QString(), 12, QFont::Normal, core::AppColors::secondaryText, card);
    m_errorMessage->setObjectName(QStringLiteral("projectDetailError"));
    m_errorMessage->setAlignment(Qt::AlignCenter);
    // Together with the card's maximum width of 480, wrapping makes a long message grow downwards
    // and not sideways.
    m_errorMessage->setWordWrap(true);
    auto* retry = new QPushButton(core::paintedIcon(core::Glyph::Refresh, QColor(Qt::white)), QStringLiteral("Retry"), card);
    retry->setObjectName(QStringLiteral("retryButton"));
    // Retry sends the same event as the header's refresh button. It works after a failed first
    // load because the container stores the project id before loading.
    connect(retry, &QPushButton::clicked, this,
            [this] { core::BlocProvider::of<ProjectDetailBloc>(this).add(RefreshProjectDetail{}); });
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(10);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(text(QStringLiteral("Failed to load project"), 16, QFont::DemiBold, core::AppColors::primaryText, card),
                      0, Qt::AlignHCenter);
    layout->addWidget(m_errorMessage);
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    auto* centring = new QVBoxLayout(view);
    // Equal stretches above and below the card keep it in the middle of the height.
    centring->addStretch();
    centring->addWidget(card, 0, Qt::AlignHCenter);
    centring->addStretch();
    return view;
}

QWidget* ProjectDetailSkeletonPage::buildToggleBar()
{
    m_toggleBar = new QWidget(this);
    m_toggleBar->setObjectName(QStringLiteral("featureToggleBar"));
    auto* row = new QHBoxLayout(m_toggleBar);
    row->setContentsMargins(12, 12, 12, 0);
    row->setSpacing(8);
    for (ProjectFeature feature : kFeatures) {
        // Starts with the muted icon; font, style sheet and final icon colour come from
        // styleToggle() when a loaded state arrives.
        auto* button = new QPushButton(featureIcon(feature, core::AppColors::mutedText), ProjectFeatureViews::label(feature), m_toggleBar);
        button->setIconSize(QSize(16, 16));
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(40);
        // The feature is captured by value, as the loop variable is gone by the time the button is
        // clicked.
        connect(button, &QPushButton::clicked, this,
                [this, feature] { core::BlocProvider::of<ProjectDetailBloc>(this).add(switchEvent(feature)); });
        row->addWidget(button, 1);
        // Stored under the feature's numeric value and not the loop position, so toggleButton()
        // and styleToggle() find it whatever the order in kFeatures.
        m_toggles[int(feature)] = button;
    }
    // Hidden until a project is loaded, as the container ignores switch events before that.
    m_toggleBar->hide();
    return m_toggleBar;
}

QPushButton* ProjectDetailSkeletonPage::toggleButton(ProjectFeature feature) const
{
    return m_toggles[int(feature)];
}

// Restyles the whole bar on each call, so the button that was active before goes back to the muted
// look without being tracked.
void ProjectDetailSkeletonPage::styleToggle(ProjectFeature active)
{
    const QString accent = core::AppColors::accent.name();
    for (ProjectFeature feature : kFeatures) {
        QPushButton* button = m_toggles[int(feature)];
        const bool on = feature == active;
        QFont font = core::getNormalTextStyle(12, on ? QFont::DemiBold : QFont::Medium).font;
        button->setFont(font);
        button->setIcon(featureIcon(feature, on ? core::AppColors::accent : core::AppColors::mutedText));
        // The alpha of 30 is on a scale of 0 to 255, about 12 percent. The tint is written as
        // fixed numbers, while border and text follow AppColors::accent. The active border is 2px
        // wide against 1px for the others.
        button->setStyleSheet(
            on ? QStringLiteral("QPushButton { background: rgba(26, 188, 156, 30); border: 2px solid %1; color: %1; border-radius: 8px; }")
                     .arg(accent)
               : QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; color: %2; border-radius: 8px; }")
                     .arg(core::AppColors::border.name(), core::AppColors::mutedText.name()));
    }
}

QString ProjectDetailSkeletonPage::errorMessage() const
{
    return m_errorMessage->text();
}

ProjectDetailSkeletonPage::View ProjectDetailSkeletonPage::currentView() const
{
    // Relies on the stack's index order matching View, as set up in the constructor.
    return static_cast<View>(m_content->currentIndex());
}

void ProjectDetailSkeletonPage::render(const ProjectDetailState& state)
{
    const auto* loaded = std::get_if<ProjectDetailLoaded>(&state);
    // The buttons are shown just in the loaded state, so they also vanish during a refresh.
    m_toggleBar->setVisible(loaded != nullptr);
    if (loaded) {
        styleToggle(loaded->activeFeature);
        showFeature(loaded->activeFeature);
        // Comes after showFeature(), so the feature view is in place before its page is brought to
        // the front.
        m_content->setCurrentIndex(int(View::Feature));
        return;
    }
    // Leaving the loaded state drops the feature view, so the next one is built anew.
    if (m_featureView) {
        // deleteLater() waits for the event loop, so the view is hidden at once to keep it off the
        // screen until then.
        m_featureView->hide();
        m_featureView->deleteLater();
    }
    m_featureView = nullptr;
    // Cleared along with the pointer, so neither describes a view that is on its way out.
    m_shownFeature.reset();
    if (const auto* error = std::get_if<ProjectDetailError>(&state)) {
        m_errorMessage->setText(error->message);
        m_content->setCurrentIndex(int(View::Error));
    } else {
        // Covers both the initial and the loading state, so the page shows the busy bar before its
        // first load has begun.
        m_content->setCurrentIndex(int(View::Progress));
    }
}

void ProjectDetailSkeletonPage::showFeature(ProjectFeature feature)
{
    // A repeated state with the same feature, such as a click on the active button, keeps the
    // existing view and whatever the user has done in it.
    if (m_featureView && m_shownFeature == feature)
        return;
    if (m_featureView) {
        // Switching directly between features does not pass through the clean-up in render(), so
        // the old view is retired here.
        m_featureView->hide();
        m_featureView->deleteLater();
    }
    m_featureView = ProjectFeatureViews::build(feature, m_project, m_featureHost);
    // Recorded for the check at the top, which compares the next request with it.
    m_shownFeature = feature;
    // The old view may still be in this layout until it is deleted; being hidden, it takes no
    // space beside the new one.
    m_featureHost->layout()->addWidget(m_featureView);
}

} // namespace kv::skeleton
