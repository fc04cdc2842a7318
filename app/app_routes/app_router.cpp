/*
 * Ties each path to a lambda that builds its page and to the transition that shows it. Four
 * account pages are top-level routes; the other pages sit inside one shell route, whose builder
 * wraps the child page in a SkeletonPage. Two routes read their page's data from the context's
 * payload, so the caller that navigates there decides what the page gets. The last part fills the
 * table of project tabs, which must be done before a tab is built from it. The builders capture
 * nothing: what they need arrives as parameters or comes from the registry when they are called.
 */
#include "app_routes/app_router.h"

#include "core/bloc/bloc_provider.h"
#include "core/di/service_locator.h"
#include "features/authentication/presentation/pages/forgot_password_page.h"
#include "features/authentication/presentation/pages/login_page.h"
#include "features/authentication/presentation/pages/signup_page.h"
#include "features/authentication/presentation/pages/splash_page.h"
#include "features/digital_album/presentation/pages/digital_album_page.h"
#include "features/distribution/presentation/pages/distribution_editor_page.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/portfolio/presentation/pages/portfolio_dashboard_page.h"
#include "features/portfolio/presentation/pages/portfolio_editor_page.h"
#include "features/photo_selection/presentation/pages/photo_selection_page.h"
#include "features/settings/presentation/pages/performance_settings_page.h"
#include "features/skeleton/presentation/pages/project_detail_skeleton_page.h"
#include "features/skeleton/presentation/pages/skeleton_page.h"
#include "features/skeleton/presentation/widgets/project_feature_views.h"

#include <QVBoxLayout>

#include <any>

namespace kv::app_routes {

using core::PageTransition;
using core::Route;
using core::RouteContext;

void configureRoutes(core::Router& router)
{
    router.addRoute(Route{QStringLiteral("/"), [](const RouteContext& c) { return new auth::SplashPage(c.parent); },
                          PageTransition::SharedAxisX});
    router.addRoute(Route{QStringLiteral("/login"), [](const RouteContext& c) { return new auth::LoginPage(c.parent); },
                          PageTransition::SharedAxisX});
    router.addRoute(Route{QStringLiteral("/signup"),
                          [](const RouteContext& c) { return new auth::SignupPage(c.parent); },
                          PageTransition::SharedAxisX});
    router.addRoute(Route{QStringLiteral("/forgot-password"),
                          [](const RouteContext& c) { return new auth::ForgotPasswordPage(c.parent); },
                          PageTransition::SharedAxisX});
    // The signed-in pages, below the menu bar.
    router.addShellRoute(core::ShellRoute{
        [](QWidget* child, QWidget* parent) { return new skeleton::SkeletonPage(child, parent); },
        {
            Route{QStringLiteral("/home"), [](const RouteContext& c) { return new home::HomePage(c.parent); },
                  PageTransition::FadeThrough},
            Route{QStringLiteral("/project-detail"),
                  [](const RouteContext& c) {
                      // The value form of any_cast throws std::bad_any_cast when the payload is
                      // empty or holds another type, so a move to this path must carry a
                      // home::ProjectEntity. There is no default project to fall back on.
                      return new skeleton::ProjectDetailSkeletonPage(std::any_cast<home::ProjectEntity>(c.payload),
                                                                     c.parent);
                  },
                  PageTransition::FadeThrough},
            Route{QStringLiteral("/performance-settings"),
                  [](const RouteContext& c) { return new settings::PerformanceSettingsPage(c.parent); },
                  PageTransition::SharedAxisX},
            Route{QStringLiteral("/portfolio/dashboard"),
                  [](const RouteContext& c) { return new portfolio::PortfolioDashboardPage(c.parent); },
                  PageTransition::FadeThrough},
            // No portfolio given: a new one.
            Route{QStringLiteral("/portfolio/editor"),
                  [](const RouteContext& c) {
                      // The pointer form returns null instead of throwing. An empty payload and
                      // one of another type therefore look the same here: both open the editor on
                      // a new portfolio.
                      const auto* given = std::any_cast<portfolio::PortfolioEntity>(&c.payload);
                      // The entity is copied into the optional, so the editor is handed a value
                      // and not a pointer into the payload.
                      return new portfolio::PortfolioEditorPage(given ? std::optional(*given) : std::nullopt,
                                                                c.parent);
                  },
                  PageTransition::SharedAxisX},
        }});
    // The project-detail shell knows no feature; the features' views are handed to it here.
    skeleton::ProjectFeatureViews::registerBuilder(
        skeleton::ProjectFeature::photoSelection, [](const home::ProjectEntity& project, QWidget* parent) {
            // The cast makes the lambda return a QWidget pointer, as the distribution builder
            // does, instead of the page's own type.
            return static_cast<QWidget*>(new photo_selection::PhotoSelectionPage(project, parent));
        });
    // The tab gets a container of its own, made anew each time it is built and closed with it.
    skeleton::ProjectFeatureViews::registerBuilder(
        skeleton::ProjectFeature::distribution, [](const home::ProjectEntity& project, QWidget* parent) {
            auto* view = new QWidget(parent);
            view->setObjectName(QStringLiteral("distributionTab"));
            // The scope sits on the tab's own view and is set up before the page below is
            // constructed, so the container is already on offer if the page looks for it in its
            // constructor.
            auto* scope = new core::ProviderScope(view);
            // A new container is made here rather than taken from the registry, which would hand
            // out its one application-wide instance. The repository is still the shared one: two
            // tabs opened one after the other get two containers over the same repository.
            scope->provideLazy<distribution::DistributionBloc>([] {
                return std::make_shared<distribution::DistributionBloc>(
                    core::sl.getShared<distribution::DistributionRepository>());
            });
            auto* layout = new QVBoxLayout(view);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new distribution::DistributionEditorPage(project.id(), view));
            return view;
        });
    skeleton::ProjectFeatureViews::registerBuilder(
        skeleton::ProjectFeature::digitalAlbum, [](const home::ProjectEntity& project, QWidget* parent) {
            return static_cast<QWidget*>(new digital_album::DigitalAlbumPage(project, parent));
        });
}

} // namespace kv::app_routes
