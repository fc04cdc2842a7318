// A window for a page under test: its provider scope hands out the container the page reads, and
// a column layout without margins takes the page.
#pragma once

#include "core/bloc/bloc_provider.h"

#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace kv::test {

template <class Container>
std::unique_ptr<QWidget> windowProviding(std::shared_ptr<Container> container)
{
    auto window = std::make_unique<QWidget>();
    (new core::ProviderScope(window.get()))->provideValue(std::move(container));
    (new QVBoxLayout(window.get()))->setContentsMargins(0, 0, 0, 0);
    return window;
}

} // namespace kv::test
