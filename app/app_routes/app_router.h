// The application's route table.
#pragma once

#include "core/router/router.h"

namespace kv::app_routes {

// Adds every route, in order: the account pages, then the shell route with the signed-in pages.
void configureRoutes(core::Router& router);

} // namespace kv::app_routes
