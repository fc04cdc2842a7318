// What a screen benchmark shows its page in: a window at the size a studio uses, and the provider
// scope above it that hands out the containers the page reads.
#pragma once

#include "core/bloc/bloc_provider.h"

#include <QObject>
#include <QVBoxLayout>
#include <QWidget>

namespace kv::bench {

// A 1280 x 800 window with a column layout and no margins; not shown yet.
struct BenchWindow {
    BenchWindow();
    QWidget window;
    QVBoxLayout* layout;
};

// The root provider scope while it lives: provide to scope() what the page will read.
class RootScope {
public:
    RootScope();
    ~RootScope();
    RootScope(const RootScope&) = delete;
    RootScope& operator=(const RootScope&) = delete;

    core::ProviderScope& scope() { return *m_scope; }

private:
    QObject m_host;
    core::ProviderScope* m_scope;
};

} // namespace kv::bench
