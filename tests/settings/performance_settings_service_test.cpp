#include "settings_fixture.h"

#include <nlohmann/json.hpp>

namespace kv::settings_test {
namespace {

using Json = nlohmann::ordered_json;

const QString kSettingsKey = QStringLiteral("performance_settings");
const QString kModeKey = QStringLiteral("performance_mode");

using ServiceTest = SettingsTest;

TEST_F(ServiceTest, NothingStoredFollowsTheDeviceClass)
{
    struct Case {
        std::optional<int> cores;
        PerformanceMode row;
    };
    const Case cases[] = {
        {8, PerformanceMode::High},
        {3, PerformanceMode::High},
        {2, PerformanceMode::Medium},
        {1, PerformanceMode::Low},
        {std::nullopt, PerformanceMode::High},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cores ? *c.cores : -1);
        reportedCores = c.cores;
        EXPECT_EQ(await(service().getPerformanceMode()), PerformanceMode::Auto);
        EXPECT_EQ(await(service().getEffectiveSettings()), preset(c.row));
    }
    EXPECT_EQ(await(service().getSettings()), PerformanceSettings{});
}

TEST_F(ServiceTest, UnreadableStoredRecordReadsAsDefaultAndStaysStored)
{
    const QString texts[] = {
        QStringLiteral(R"({"maxConcurrentUploads":5.0})"),
        QStringLiteral("not json at all"),
        QStringLiteral("[3]"),
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.toStdString());
        storeText(kSettingsKey, text);
        ConsoleCapture console;
        EXPECT_EQ(await(service().getSettings()), PerformanceSettings{});
        EXPECT_EQ(console.countStartingWith(QStringLiteral("Error loading performance settings: ")), 1);
        EXPECT_EQ(storedText(kSettingsKey), text);
    }
}

TEST_F(ServiceTest, StoredFormsAreReadByKind)
{
    storeText(kSettingsKey, QStringLiteral(R"({"timeoutMultiplier":2})"));
    const auto settings = await(service().getSettings());
    ASSERT_TRUE(settings.timeoutMultiplier);
    EXPECT_DOUBLE_EQ(*settings.timeoutMultiplier, 2.0);

    const std::pair<QString, PerformanceMode> modes[] = {
        {QStringLiteral("medium"), PerformanceMode::Medium},
        {QStringLiteral("custom"), PerformanceMode::Custom},
        {QStringLiteral("Medium"), PerformanceMode::Auto},
        {QStringLiteral("turbo"), PerformanceMode::Auto},
    };
    for (const auto& [name, mode] : modes) {
        storeText(kModeKey, name);
        EXPECT_EQ(await(service().getPerformanceMode()), mode) << name.toStdString();
    }
}

TEST_F(ServiceTest, OneStoredNumberTakesTheRestFromThePresetAndKeepsItsSwitches)
{
    PerformanceSettings stored;
    stored.batchSize = 10;
    stored.enableThrottling = false;
    stored.useDeviceDetection = false;
    storeRecord(stored, PerformanceMode::High);

    PerformanceSettings expected = preset(PerformanceMode::High);
    expected.batchSize = 10;
    expected.enableThrottling = false;
    expected.useDeviceDetection = false;
    EXPECT_EQ(await(service().getEffectiveSettings()), expected);
    EXPECT_EQ(await(service().getSetting(QStringLiteral("batchSize"), 4)), 10);
    EXPECT_FALSE(await(service().getSetting(QStringLiteral("enableThrottling"), true)));
}

TEST_F(ServiceTest, SwitchesWithoutNumbersDoNotCount)
{
    PerformanceSettings stored;
    stored.enableThrottling = false;
    stored.enableMemoryOptimization = false;
    storeRecord(stored, PerformanceMode::Auto);
    const auto effective = await(service().getEffectiveSettings());
    EXPECT_TRUE(effective.enableThrottling);
    EXPECT_TRUE(effective.enableMemoryOptimization);
    EXPECT_EQ(effective.maxConcurrentUploads, 6);
}

TEST_F(ServiceTest, CustomModeUsesTheRecordAloneAndTheCallersDefault)
{
    PerformanceSettings stored;
    stored.maxConcurrentUploads = 7;
    storeRecord(stored, PerformanceMode::Custom);
    EXPECT_EQ(await(service().getEffectiveSettings()), stored);
    EXPECT_EQ(await(service().getSetting(QStringLiteral("batchSize"), 4)), 4);
    EXPECT_EQ(await(service().getSetting<int>(QStringLiteral("batchSize"))), std::nullopt);
    EXPECT_EQ(await(service().getSetting<double>(QStringLiteral("timeoutMultiplier"))), std::nullopt);
    EXPECT_EQ(await(service().getSetting(QStringLiteral("maxConcurrentUploads"), 1)), 7);
}

TEST_F(ServiceTest, GetSettingAnswersOnlyTheTwelveKeysWithTheirOwnKind)
{
    EXPECT_EQ(await(service().getSetting(QStringLiteral("performanceMode"), 9)), 9);
    EXPECT_EQ(await(service().getSetting(QStringLiteral("useDeviceDetection"), false)), false);
    EXPECT_EQ(await(service().getSetting(QStringLiteral("noSuchSetting"), 2.5)), 2.5);
    EXPECT_EQ(await(service().getSetting(QStringLiteral("enableThrottling"), false)), true);
    EXPECT_DOUBLE_EQ(await(service().getSetting(QStringLiteral("timeoutMultiplier"), 9.0)), 1.0);
    EXPECT_EQ(await(service().getSetting(QStringLiteral("maxImageWidth"), 0)), 1980);

    EXPECT_THROW(await(service().getSetting(QStringLiteral("batchSize"), 4.0)), std::invalid_argument);
    EXPECT_THROW(await(service().getSetting(QStringLiteral("timeoutMultiplier"), 1)), std::invalid_argument);
    EXPECT_THROW(await(service().getSetting<int>(QStringLiteral("enableThrottling"))), std::invalid_argument);
}

TEST_F(ServiceTest, SelfTestLeavesFiveCompressionsInEveryMode)
{
    for (const auto mode : core::kPerformanceModes) {
        SCOPED_TRACE(core::performanceModeName(mode).toStdString());
        await(service().resetToDefault());
        PerformanceSettings stored;
        stored.maxConcurrentCompressions = 2;
        stored.operationDelayMs = 700;
        stored.enableMemoryOptimization = false;
        storeRecord(stored, mode);

        await(service().testSettings());

        EXPECT_EQ(await(service().getSetting(QStringLiteral("maxConcurrentCompressions"), 1)), 5);
        service().clearCache();
        EXPECT_EQ(await(service().getSetting(QStringLiteral("maxConcurrentCompressions"), 1)), 5);
        const auto text = storedText(kSettingsKey);
        ASSERT_TRUE(text);
        const Json json = Json::parse(text->toStdString());
        EXPECT_TRUE(json["maxConcurrentCompressions"].is_number_integer());
        EXPECT_EQ(json["maxConcurrentCompressions"], 5);
        EXPECT_EQ(json["operationDelayMs"], 700);
        EXPECT_EQ(json["enableMemoryOptimization"], false);
        EXPECT_EQ(await(service().getPerformanceMode()), mode);
    }
}

TEST_F(ServiceTest, SaveWritesTheTextsAndResetRemovesThem)
{
    const PerformanceSettings settings = preset(PerformanceMode::Low).copyWith({.batchSize = 12});
    await(service().saveSettings(settings));
    await(service().savePerformanceMode(PerformanceMode::Low));
    EXPECT_EQ(storedText(kSettingsKey), QString::fromStdString(settings.toJsonText()));
    EXPECT_EQ(storedText(kModeKey), QStringLiteral("low"));
    service().clearCache();
    EXPECT_EQ(await(service().getSettings()), settings);
    EXPECT_EQ(await(service().getPerformanceMode()), PerformanceMode::Low);

    await(service().resetToDefault());
    EXPECT_EQ(storedText(kSettingsKey), std::nullopt);
    EXPECT_EQ(storedText(kModeKey), std::nullopt);
    EXPECT_EQ(await(service().getSettings()), PerformanceSettings{});
    EXPECT_EQ(await(service().getPerformanceMode()), PerformanceMode::Auto);
}

TEST_F(ServiceTest, CachedValuesServeUntilForgotten)
{
    EXPECT_EQ(await(service().getPerformanceMode()), PerformanceMode::Auto);
    await(app::KeyValueStore::setString(kModeKey, QStringLiteral("low")));
    EXPECT_EQ(await(service().getPerformanceMode()), PerformanceMode::Auto);
    service().clearCache();
    EXPECT_EQ(await(service().getPerformanceMode()), PerformanceMode::Low);
}

} // namespace
} // namespace kv::settings_test
