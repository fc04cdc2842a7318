#include "core/app_routes/app_router.h"

namespace kv::app_routes {

using core::PageTransition;
using core::Route;
using core::RouteContext;

void configureRoutes(core::Router& router)
{
    (void)router;
}

} // namespace kv::app_routes
