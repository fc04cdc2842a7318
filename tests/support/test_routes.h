// Blank pages for tests that only watch where the router goes.
#pragma once

#include "core/router/router.h"

#include <QWidget>

#include <initializer_list>

namespace kv::test {

// A route whose page is an empty widget, shown without a transition.
inline core::Route blankRoute(const QString& path)
{
    return core::Route{path, [](const core::RouteContext& c) { return new QWidget(c.parent); },
                       core::PageTransition::None};
}

// Turns transitions off and adds a blank page at each path.
inline void addBlankRoutes(core::Router& router, std::initializer_list<const char*> paths)
{
    router.setAnimationsEnabled(false);
    for (const char* path : paths)
        router.addRoute(blankRoute(QString::fromLatin1(path)));
}

} // namespace kv::test
