// A bare engine (no plug-ins) installed as the application's engine for one test.
#pragma once

#include "core/platform/platform_channels.h"
#include "kavisto/channels/error_codes.h"
#include "kavisto/channels/method_codec.h"
#include "kavisto/engine/engine.h"
#include "test_wait.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace kv::test {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = app::installedEngine();
        app::installEngine(engine.api());
    }
    void TearDown() override { app::installEngine(m_previous); }

    BinaryMessenger& platform() { return engine.platformMessenger(); }
    BinaryMessenger& application() { return app::appMessenger(); }

    // Spins the event loop until the condition holds; fails the test after a generous limit.
    static void runUntil(const std::function<bool()>& condition)
    {
        EXPECT_TRUE(QTest::qWaitFor(condition, 10000));
    }

    Engine engine;

private:
    const KvEngineApi* m_previous = nullptr;
};

inline QByteArray encoded(const Value& value)
{
    return StandardCodec::instance().encode(value);
}

} // namespace kv::test
