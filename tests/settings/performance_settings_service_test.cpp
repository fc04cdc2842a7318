/*
 * Checks how the settings service combines the stored record, the stored mode and the device class
 * into effective settings, and how it saves, caches, resets and tests itself. Tests put texts
 * straight into the store or save through the service, then read both sides: the service for the
 * meaning, the store for the exact text. The service caches what it reads, so clearCache() comes
 * before a check that must see the store. OnConsoleLine starts a second operation in the middle of
 * a running self-test to check overlapping work.
 */
#include "settings_fixture.h"

#include <functional>
#include <utility>

namespace kv::settings_test {
namespace {

const QString kSettingsKey = QStringLiteral("performance_settings");
const QString kModeKey = QStringLiteral("performance_mode");

using ServiceTest = SettingsTest;

TEST_F(ServiceTest, NothingStoredFollowsTheDeviceClass)
{
    struct Case {
        std::optional<int> cores;
        PerformanceMode row;
    };
    // Three or more cores take the High row, two Medium and one Low. An unknown count takes High,
    // in line with DeviceInfo reading it as four cores.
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
    // The effective settings were worked out, not saved: the record itself is still the default
    // one.
    EXPECT_EQ(await(service().getSettings()), PerformanceSettings{});
}

TEST_F(ServiceTest, UnreadableStoredRecordReadsAsDefaultAndStaysStored)
{
    // A fraction form for a whole-number field, text that is no JSON, and valid JSON that is not
    // an object.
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
        // A failed read must leave the text alone; writing defaults over it would destroy what the
        // user had stored.
        EXPECT_EQ(storedText(kSettingsKey), text);
    }
}

TEST_F(ServiceTest, StoredFormsAreReadByKind)
{
    // A whole number is accepted for a fractional field and read as 2.0, while 5.0 for a
    // whole-number field is refused.
    storeText(kSettingsKey, QStringLiteral(R"({"timeoutMultiplier":2})"));
    const auto settings = await(service().getSettings());
    ASSERT_TRUE(settings.timeoutMultiplier);
    EXPECT_DOUBLE_EQ(*settings.timeoutMultiplier, 2.0);

    // Names match by exact case; an unknown name falls back to Auto without an error.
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
    // This one number makes the stored record count, and with it the record's switches. The other
    // nine numbers come from the High row.
    stored.batchSize = 10;
    stored.enableThrottling = false;
    stored.useDeviceDetection = false;
    storeRecord(stored, PerformanceMode::High);

    PerformanceSettings expected = preset(PerformanceMode::High);
    expected.batchSize = 10;
    expected.enableThrottling = false;
    expected.useDeviceDetection = false;
    EXPECT_EQ(await(service().getEffectiveSettings()), expected);
    // getSetting looks at the effective settings: it gives the stored 10, not the caller's 4.
    EXPECT_EQ(await(service().getSetting(QStringLiteral("batchSize"), 4)), 10);
    EXPECT_FALSE(await(service().getSetting(QStringLiteral("enableThrottling"), true)));
}

TEST_F(ServiceTest, SwitchesWithoutNumbersDoNotCount)
{
    PerformanceSettings stored;
    stored.enableThrottling = false;
    stored.enableMemoryOptimization = false;
    // With no number set, the record is passed over as a whole, so both switches read as on, and
    // the uploads are High's 6.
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
    // Custom mode fills nothing in from a preset. Fields missing from the record stay empty, and
    // getSetting then returns the caller's default, or no value if none was given.
    EXPECT_EQ(await(service().getEffectiveSettings()), stored);
    EXPECT_EQ(await(service().getSetting(QStringLiteral("batchSize"), 4)), 4);
    EXPECT_EQ(await(service().getSetting<int>(QStringLiteral("batchSize"))), std::nullopt);
    EXPECT_EQ(await(service().getSetting<double>(QStringLiteral("timeoutMultiplier"))), std::nullopt);
    EXPECT_EQ(await(service().getSetting(QStringLiteral("maxConcurrentUploads"), 1)), 7);
}

TEST_F(ServiceTest, GetSettingAnswersOnlyTheTwelveKeysWithTheirOwnKind)
{
    // The mode and the detection flag are not among the keys answered, so like an unknown name
    // they return the caller's default. Detection is on by default, so the false below can only be
    // that default.
    EXPECT_EQ(await(service().getSetting(QStringLiteral("performanceMode"), 9)), 9);
    EXPECT_EQ(await(service().getSetting(QStringLiteral("useDeviceDetection"), false)), false);
    EXPECT_EQ(await(service().getSetting(QStringLiteral("noSuchSetting"), 2.5)), 2.5);
    EXPECT_EQ(await(service().getSetting(QStringLiteral("enableThrottling"), false)), true);
    EXPECT_DOUBLE_EQ(await(service().getSetting(QStringLiteral("timeoutMultiplier"), 9.0)), 1.0);
    EXPECT_EQ(await(service().getSetting(QStringLiteral("maxImageWidth"), 0)), 1980);

    // A known key asked for with the wrong type throws instead of converting, even where 4.0 would
    // be a whole number.
    EXPECT_THROW(await(service().getSetting(QStringLiteral("batchSize"), 4.0)), std::invalid_argument);
    EXPECT_THROW(await(service().getSetting(QStringLiteral("timeoutMultiplier"), 1)), std::invalid_argument);
    EXPECT_THROW(await(service().getSetting<int>(QStringLiteral("enableThrottling"))), std::invalid_argument);
}

TEST_F(ServiceTest, SelfTestReadsBackFiveThenPutsTheStoredRecordBackInEveryMode)
{
    PerformanceSettings customised;
    customised.maxConcurrentCompressions = 2;
    customised.operationDelayMs = 700;
    customised.enableMemoryOptimization = false;
    struct Case {
        const char* what;
        std::optional<QString> stored;
    };
    const Case cases[] = {
        {"a customised record", QString::fromStdString(customised.toJsonText())},
        {"no record", std::nullopt},
        {"an unreadable record", QStringLiteral("{not json")},
    };
    for (const auto mode : core::kPerformanceModes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(core::performanceModeName(mode).toStdString() + ", " + c.what);
            // Clears what the previous round left, so that "no record" really starts without one.
            // The record and the mode are then written as raw texts, which also allows the
            // unreadable one.
            await(service().resetToDefault());
            if (c.stored)
                storeText(kSettingsKey, *c.stored);
            storeText(kModeKey, core::performanceModeName(mode));
            // The value depends on mode and record: with no record, High gives 3, while Custom
            // gives the caller's 1. It is read beforehand so that one comparison fits all
            // combinations.
            const int compressionsBefore = await(service().getSetting(QStringLiteral("maxConcurrentCompressions"), 1));

            const ConsoleCapture console;
            await(service().testSettings());

            // The test's own value was stored and read back...
            EXPECT_TRUE(console.lines().contains(QStringLiteral("  - After update maxConcurrentCompressions: 5")))
                << console.lines().join('\n').toStdString();
            // ...and what the user saved is there again, through the cache and in the store.
            EXPECT_EQ(storedText(kSettingsKey), c.stored);
            EXPECT_EQ(await(service().getSetting(QStringLiteral("maxConcurrentCompressions"), 1)), compressionsBefore);
            service().clearCache();
            EXPECT_EQ(await(service().getSetting(QStringLiteral("maxConcurrentCompressions"), 1)), compressionsBefore);
            EXPECT_EQ(await(service().getPerformanceMode()), mode);
        }
    }
}

// Runs an action once, at the moment a console line with the given start is written.
class OnConsoleLine {
public:
    // Qt's message handler is a plain function pointer, so the lambda cannot capture anything and
    // finds its action in the static pending(). One instance at a time: a second would overwrite
    // the first one's action. While it lives, console lines are not passed on to the previous
    // handler.
    OnConsoleLine(QString lineStart, std::function<void()> run)
    {
        pending() = {std::move(lineStart), std::move(run)};
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
            auto& [awaited, action] = pending();
            if (action && line.startsWith(awaited))
                std::exchange(action, nullptr)();
        });
    }
    ~OnConsoleLine() { qInstallMessageHandler(m_previous); }

private:
    static std::pair<QString, std::function<void()>>& pending()
    {
        static std::pair<QString, std::function<void()>> entry;
        return entry;
    }
    QtMessageHandler m_previous = nullptr;
};

TEST_F(ServiceTest, SelfTestsOverlappingEachOtherOrASaveLeaveWhatTheUserSaved)
{
    PerformanceSettings before;
    before.maxConcurrentCompressions = 2;
    PerformanceSettings savedMeanwhile;
    savedMeanwhile.maxConcurrentCompressions = 3;
    struct Case {
        const char* what;
        bool secondTest;
        std::optional<PerformanceSettings> save;
        int compressionsAfter;
    };
    // In both cases the other operation starts while the temporary 5 is stored. The second test
    // must not take that 5 for the user's value, and the first must not put the old 2 back over a
    // newly saved 3.
    const Case cases[] = {
        {"a second test starts once the first has stored its value", true, std::nullopt, 2},
        {"the user saves once the test has stored its value", false, savedMeanwhile, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeRecord(before, PerformanceMode::Custom);
        std::optional<QCoro::Task<void>> during;
        {
            // The task is kept in during, because the handler cannot wait for it; it is awaited
            // once the first test is done.
            const OnConsoleLine trigger(QStringLiteral("  - After update maxConcurrentCompressions:"), [&] {
                during.emplace(c.secondTest ? service().testSettings() : service().saveSettings(*c.save));
            });
            await(service().testSettings());
            // If the awaited line never came, nothing overlapped and the case would prove nothing.
            ASSERT_TRUE(during);
            await(std::move(*during));
        }
        const PerformanceSettings expected = c.save.value_or(before);
        EXPECT_EQ(storedText(kSettingsKey), QString::fromStdString(expected.toJsonText()));
        service().clearCache();
        EXPECT_EQ(await(service().getSetting(QStringLiteral("maxConcurrentCompressions"), 1)), c.compressionsAfter);
    }
}

TEST_F(ServiceTest, SaveWritesTheTextsAndResetRemovesThem)
{
    const PerformanceSettings settings = preset(PerformanceMode::Low).copyWith({.batchSize = 12});
    await(service().saveSettings(settings));
    await(service().savePerformanceMode(PerformanceMode::Low));
    EXPECT_EQ(storedText(kSettingsKey), QString::fromStdString(settings.toJsonText()));
    EXPECT_EQ(storedText(kModeKey), QStringLiteral("low"));
    // Without this the reads below could be answered from the cache and would not show that the
    // texts can be read back.
    service().clearCache();
    EXPECT_EQ(await(service().getSettings()), settings);
    EXPECT_EQ(await(service().getPerformanceMode()), PerformanceMode::Low);

    await(service().resetToDefault());
    // Reset removes both keys instead of writing defaults. The reads below follow without
    // clearCache(), so reset must also drop the cached Low values.
    EXPECT_EQ(storedText(kSettingsKey), std::nullopt);
    EXPECT_EQ(storedText(kModeKey), std::nullopt);
    EXPECT_EQ(await(service().getSettings()), PerformanceSettings{});
    EXPECT_EQ(await(service().getPerformanceMode()), PerformanceMode::Auto);
}

TEST_F(ServiceTest, CachedValuesServeUntilForgotten)
{
    EXPECT_EQ(await(service().getPerformanceMode()), PerformanceMode::Auto);
    // Written past the service, which therefore still answers with its cached Auto until
    // clearCache() makes it read "low".
    await(app::KeyValueStore::setString(kModeKey, QStringLiteral("low")));
    EXPECT_EQ(await(service().getPerformanceMode()), PerformanceMode::Auto);
    service().clearCache();
    EXPECT_EQ(await(service().getPerformanceMode()), PerformanceMode::Low);
}

} // namespace
} // namespace kv::settings_test
