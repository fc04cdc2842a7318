/*
 * Adds a single shell route with two child pages to the router it is given: the home page and the
 * project page, both wrapped in a SkeletonPage and both shown with the fade-through transition. It
 * starts no navigation.
 */
#include "core/app_routes/app_router.h"

#include "features/home/presentation/pages/home_page.h"
#include "features/skeleton/presentation/pages/project_detail_skeleton_page.h"
#include "features/skeleton/presentation/pages/skeleton_page.h"

#include <any>

namespace kv::app_routes {

using core::PageTransition;
using core::Route;
using core::RouteContext;

void configureRoutes(core::Router& router)
{
    // The signed-in pages, below the menu bar.
    router.addShellRoute(core::ShellRoute{
        [](QWidget* child, QWidget* parent) { return new skeleton::SkeletonPage(child, parent); },
        {
            Route{QStringLiteral("/home"), [](const RouteContext& c) { return new home::HomePage(c.parent); },
                  PageTransition::FadeThrough},
            Route{QStringLiteral("/project-detail"),
                  [](const RouteContext& c) {
                      // Throws std::bad_any_cast unless the payload holds a home::ProjectEntity;
                      // unlike /home, this path cannot be opened without one.
                      return new skeleton::ProjectDetailSkeletonPage(std::any_cast<home::ProjectEntity>(c.payload),
                                                                     c.parent);
                  },
                  PageTransition::FadeThrough},
        }});
}

} // namespace kv::app_routes
