/*
 * Checks which pool sizes, timeout factor and low-end flags DeviceInfo gives for a CPU count and a
 * stored record. A test sets reportedCores, stores a record with a mode where it needs one, then
 * awaits the getters, the three pool sizes through pools().
 */
#include "settings_fixture.h"

namespace kv::settings_test {
namespace {

using DeviceInfoTest = SettingsTest;

struct Pools {
    int compress;
    int upload;
    int file;
    bool operator==(const Pools&) const = default;
};

Pools pools()
{
    return {await(DeviceInfo::getRecommendedCompressPool()), await(DeviceInfo::getRecommendedUploadPool()),
            await(DeviceInfo::getRecommendedFileProcessPool())};
}

TEST_F(DeviceInfoTest, CpuCountRulesApplyInCustomModeWithoutStoredNumbers)
{
    struct Case {
        std::optional<int> cores;
        Pools expected;
        double factor;
        bool lowEnd;
        bool veryLowEnd;
    };
    const Case cases[] = {
        {1, {1, 1, 2}, 3.0, true, true},
        {2, {1, 1, 2}, 3.0, true, false},
        {3, {1, 2, 3}, 2.0, false, false},
        {4, {1, 2, 3}, 2.0, false, false},
        {5, {2, 5, 4}, 1.5, false, false},
        {6, {3, 6, 4}, 1.5, false, false},
        {32, {3, 6, 4}, 1.5, false, false},
        {std::nullopt, {1, 2, 3}, 2.0, false, false},
        {0, {1, 2, 3}, 2.0, false, false},
    };
    // An empty record in Custom mode offers no number to use, so the sizes below come from the CPU
    // count.
    storeRecord(PerformanceSettings{}, PerformanceMode::Custom);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cores ? *c.cores : -1);
        reportedCores = c.cores;
        // An unknown count and a count of 0 both read as four cores, so the last two rows repeat
        // the row for 4.
        EXPECT_EQ(await(DeviceInfo::getCpuCores()), c.cores && *c.cores > 0 ? *c.cores : 4);
        EXPECT_EQ(pools(), c.expected);
        EXPECT_DOUBLE_EQ(await(DeviceInfo::getTimeoutMultiplier()), c.factor);
        EXPECT_EQ(await(DeviceInfo::isLowEndDevice()), c.lowEnd);
        EXPECT_EQ(await(DeviceInfo::isVeryLowEndDevice()), c.veryLowEnd);
    }
}

TEST_F(DeviceInfoTest, AutoModePoolsComeFromTheDevicePresetButTheFactorDoesNot)
{
    // Two cores give {1, 2, 4} here, the Medium preset, where the CPU rule gave {1, 1, 2}.
    const std::pair<int, Pools> cases[] = {{8, {3, 6, 8}}, {2, {1, 2, 4}}, {1, {1, 1, 2}}};
    for (const auto& [cores, expected] : cases) {
        SCOPED_TRACE(cores);
        reportedCores = cores;
        EXPECT_EQ(pools(), expected);
    }
    reportedCores = 8;
    // Neither the stored 4.0 nor High's own 1.0 may show: eight cores give 1.5.
    storeRecord(PerformanceSettings{}.copyWith({.timeoutMultiplier = 4.0}), PerformanceMode::High);
    EXPECT_DOUBLE_EQ(await(DeviceInfo::getTimeoutMultiplier()), 1.5);
}

TEST_F(DeviceInfoTest, StoredNumbersWinInCustomMode)
{
    reportedCores = 4;
    storeRecord(PerformanceSettings{}.copyWith({.maxConcurrentUploads = 8}), PerformanceMode::Custom);
    // The file pool is 4, not the 3 that four cores give with an empty record, so one stored
    // number changes where the missing ones come from.
    EXPECT_EQ(pools(), (Pools{1, 8, 4}));

    // The self-test's own value does not stay behind.
    await(service().testSettings());
    EXPECT_EQ(pools(), (Pools{1, 8, 4}));
}

} // namespace
} // namespace kv::settings_test
