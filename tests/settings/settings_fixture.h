// Shared set-up of the settings tests: the real key-value store through the test engine, a
// CPU count the test chooses, and settings reset before every test.
#pragma once

#include "core/models/performance_settings.h"
#include "core/platform/key_value_store.h"
#include "core/services/device_info.h"
#include "core/services/performance_settings_service.h"
#include "test_await.h"
#include "test_engine.h"
#include "test_wait.h"

#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace kv::settings_test {

using kv::test::waitFor;

using core::DeviceInfo;
using core::PerformanceMode;
using core::PerformanceSettings;
using core::PerformanceSettingsService;
using test::await;

// The CPU count the fake device reports; none makes the query fail.
inline std::optional<int> reportedCores = 8;

inline QCoro::Task<int> fakeCpuCores()
{
    if (!reportedCores)
        throw std::runtime_error("device information unavailable");
    co_return *reportedCores;
}

// Collects console lines while it lives, the settings' per-lookup debug lines among them.
class ConsoleCapture {
public:
    ConsoleCapture()
    {
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("kavisto.settings.debug=true"));
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
            lines().append(line);
        });
    }
    ~ConsoleCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    static QStringList& lines()
    {
        static QStringList captured;
        return captured;
    }
    int countStartingWith(const QString& prefix) const
    {
        int count = 0;
        for (const auto& line : lines())
            count += line.startsWith(prefix) ? 1 : 0;
        return count;
    }

private:
    QtMessageHandler m_previous = nullptr;
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::TestEngine::shared();
        reportedCores = 8;
        DeviceInfo::setCpuCoreQuery(&fakeCpuCores);
        await(service().resetToDefault());
    }
    void TearDown() override
    {
        DeviceInfo::setCpuCoreQuery(nullptr);
        reportedCores = 8;
    }

    static PerformanceSettingsService& service() { return PerformanceSettingsService::instance(); }

    static std::optional<QString> storedText(const QString& key)
    {
        return await(app::KeyValueStore::getString(key));
    }
    // Stores a text behind the service's back and makes it read the store again.
    static void storeText(const QString& key, const QString& text)
    {
        await(app::KeyValueStore::setString(key, text));
        service().clearCache();
    }
    static void storeRecord(const PerformanceSettings& settings, PerformanceMode mode)
    {
        await(service().saveSettings(settings));
        await(service().savePerformanceMode(mode));
        service().clearCache();
    }
};

inline PerformanceSettings preset(PerformanceMode mode)
{
    return core::modePresets().at(mode);
}

} // namespace kv::settings_test
