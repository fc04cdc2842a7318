// The container freshly filled for each test, and checks of the order its rows stand and build in.
#pragma once

#include "container/injection_container.h"
#include "core/di/service_locator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <typeindex>
#include <vector>

namespace kv::test {

template <class Base = ::testing::Test>
class FreshContainerTest : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        core::sl.reset();
        container::init();
    }
    void TearDown() override
    {
        core::sl.setCreationObserver({});
        core::sl.reset();
        Base::TearDown();
    }
};

// Each row is registered, after the one before it.
inline void expectRegisteredInOrder(const std::vector<std::type_index>& rows)
{
    const auto& order = core::sl.registrationOrder();
    const auto position = [&](std::type_index type) { return std::find(order.begin(), order.end(), type) - order.begin(); };
    for (size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_LT(position(rows[i]), std::ssize(order));
        EXPECT_LT(position(rows[i - 1]), position(rows[i]));
    }
}

// Resolves T, recording each type the container builds on the way into `built`.
template <class T>
T& getRecordingBuilds(std::vector<std::type_index>& built)
{
    core::sl.setCreationObserver([&built](std::type_index type) { built.push_back(type); });
    return core::sl.get<T>();
}

} // namespace kv::test
