/*
 * Sets up the benchmark window, and makes a provider scope the root until its RootScope ends,
 * clearing it before the members go.
 */
#include "bench_screen.h"

namespace kv::bench {

BenchWindow::BenchWindow() : layout(new QVBoxLayout(&window))
{
    window.resize(1280, 800);
    layout->setContentsMargins(0, 0, 0, 0);
}

RootScope::RootScope() : m_scope(new core::ProviderScope(&m_host))
{
    core::ProviderScope::setRoot(m_scope);
}

RootScope::~RootScope()
{
    core::ProviderScope::setRoot(nullptr);
}

} // namespace kv::bench
