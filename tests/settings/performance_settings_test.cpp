/*
 * Checks the settings record itself: its JSON form, its strict reading, its copies, the preset
 * rows, the mode names and access to fields by key. No store or service takes part. A record is
 * written with toJson or toJsonText and read back through read(), while with() builds expected
 * records from a list of changes. One rule runs through the tests: the kind of a number counts as
 * well as its value, and a wrong kind raises an error instead of being converted.
 */
#include "core/models/performance_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kv::core {
namespace {

using Json = nlohmann::ordered_json;

// The parse itself throws the JSON library's own error on bad syntax, so the texts used here are
// valid JSON and PerformanceSettingsFormatError comes from fromJson.
PerformanceSettings read(const std::string& text)
{
    return PerformanceSettings::fromJson(Json::parse(text));
}

TEST(PerformanceSettingsRecord, DefaultRecordWritesFourteenMembersInFieldOrder)
{
    const PerformanceSettings defaults;
    // Compared as text, so the order of the members counts. Unset numbers are written as null, not
    // left out.
    EXPECT_EQ(defaults.toJsonText(),
              R"({"maxConcurrentCompressions":null,"maxConcurrentUploads":null,)"
              R"("maxConcurrentFileProcessing":null,"maxImageWidth":null,)"
              R"("imageCompressionQuality":null,"maxImageMemoryThresholdMB":null,)"
              R"("operationDelayMs":null,"uiUpdateFrequencyMs":null,"timeoutMultiplier":null,)"
              R"("batchSize":null,"performanceMode":"auto","enableMemoryOptimization":true,)"
              R"("enableThrottling":true,"useDeviceDetection":true})");
    EXPECT_EQ(read(defaults.toJsonText()), defaults);
}

TEST(PerformanceSettingsRecord, FullRecordRoundTripsWithNumberKinds)
{
    PerformanceSettings s = modePresets().at(PerformanceMode::Medium);
    s.performanceMode = PerformanceMode::Custom;
    s.enableThrottling = false;
    s.useDeviceDetection = false;
    const Json json = s.toJson();
    // Medium's factor is 2.0 and must stay a fractional number in JSON, while the batch size must
    // stay whole: a whole-number field written as 15.0 would be refused on reading.
    EXPECT_TRUE(json["timeoutMultiplier"].is_number_float());
    EXPECT_TRUE(json["batchSize"].is_number_integer());
    EXPECT_EQ(json["performanceMode"], "custom");
    EXPECT_EQ(read(s.toJsonText()), s);
}

struct ReadCase {
    const char* text;
    std::optional<PerformanceSettings> expected; // none: unreadable
};

PerformanceSettings with(PerformanceSettings::Changes changes)
{
    return PerformanceSettings{}.copyWith(changes);
}

// The arguments are the switch values themselves, so switchesOff(true, false, false) leaves memory
// optimization on.
PerformanceSettings switchesOff(bool memory, bool throttling, bool detection)
{
    PerformanceSettings s;
    s.enableMemoryOptimization = memory;
    s.enableThrottling = throttling;
    s.useDeviceDetection = detection;
    return s;
}

TEST(PerformanceSettingsRecord, ReadsStrictlyByKindOfValue)
{
    // 3000000000 is above 2147483647, the largest 32-bit int, and is refused instead of wrapping;
    // -3 is kept, as reading checks no range. An unknown or non-text mode becomes Auto without an
    // error. A null switch keeps its default, on, whereas 0 or "false" is an error.
    const ReadCase cases[] = {
        {R"({})", PerformanceSettings{}},
        {R"({"batchSize":10})", with({.batchSize = 10})},
        {R"({"maxConcurrentUploads":5.0})", std::nullopt},
        {R"({"maxConcurrentUploads":"5"})", std::nullopt},
        {R"({"maxConcurrentUploads":true})", std::nullopt},
        {R"({"maxConcurrentUploads":-3})", with({.maxConcurrentUploads = -3})},
        {R"({"maxConcurrentUploads":3000000000})", std::nullopt},
        {R"({"timeoutMultiplier":2})", with({.timeoutMultiplier = 2.0})},
        {R"({"timeoutMultiplier":2.75})", with({.timeoutMultiplier = 2.75})},
        {R"({"timeoutMultiplier":"2"})", std::nullopt},
        {R"({"performanceMode":"medium"})", with({.performanceMode = PerformanceMode::Medium})},
        {R"({"performanceMode":"Medium"})", PerformanceSettings{}},
        {R"({"performanceMode":3})", PerformanceSettings{}},
        {R"({"enableThrottling":false,"enableMemoryOptimization":null,"useDeviceDetection":false})",
         switchesOff(true, false, false)},
        {R"({"enableThrottling":"false"})", std::nullopt},
        {R"({"enableThrottling":0})", std::nullopt},
        {R"({"somethingElse":[1,2],"batchSize":null})", PerformanceSettings{}},
        {R"([1,2])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.expected) {
            EXPECT_EQ(read(c.text), *c.expected);
        } else {
            EXPECT_THROW(read(c.text), PerformanceSettingsFormatError);
        }
    }
    EXPECT_DOUBLE_EQ(*read(R"({"timeoutMultiplier":2})").timeoutMultiplier, 2.0);
}

TEST(PerformanceSettingsRecord, CopyKeepsWhatIsNotGivenAndNeverClearsOrTouchesDetection)
{
    PerformanceSettings source = with({.timeoutMultiplier = 1.5, .batchSize = 12});
    source.useDeviceDetection = false;

    // The detection flag is off in the source and has to come through the copy unchanged, even
    // though other fields are replaced.
    const auto copy = source.copyWith({.maxImageWidth = 2000, .enableThrottling = false});
    EXPECT_EQ(copy.batchSize, 12);
    EXPECT_EQ(copy.timeoutMultiplier, 1.5);
    EXPECT_EQ(copy.maxImageWidth, 2000);
    EXPECT_FALSE(copy.enableThrottling);
    EXPECT_FALSE(copy.useDeviceDetection);

    // An empty value in the changes means "not given", so copyWith cannot clear a number: the
    // batch size stays 12.
    const auto unchanged = source.copyWith({.batchSize = std::nullopt});
    EXPECT_EQ(unchanged, source);
    EXPECT_EQ(source.batchSize, 12) << "the source is never changed";
}

TEST(PerformanceSettingsRecord, PresetRows)
{
    struct Row {
        PerformanceMode mode;
        PerformanceSettings expected;
    };
    // The values are given by position, so they depend on the field order of Changes. The three
    // empty entries at the end leave the mode and the two switches at their defaults.
    const Row rows[] = {
        {PerformanceMode::Low, with({1, 1, 2, 1080, 50, 25, 1000, 1000, 3.0, 5, {}, {}, {}})},
        {PerformanceMode::Medium, with({1, 2, 4, 1080, 75, 50, 500, 500, 2.0, 15, {}, {}, {}})},
        {PerformanceMode::High, with({3, 6, 8, 1980, 85, 100, 100, 250, 1.0, 30, {}, {}, {}})},
    };
    ASSERT_EQ(modePresets().size(), 3u);
    for (const auto& row : rows) {
        SCOPED_TRACE(performanceModeName(row.mode).toStdString());
        const auto& preset = modePresets().at(row.mode);
        EXPECT_EQ(preset, row.expected);
        // A preset carries the mode Auto, not the name of its own row. Code that needs High in the
        // record has to set it separately.
        EXPECT_EQ(preset.performanceMode, PerformanceMode::Auto);
        EXPECT_TRUE(preset.enableMemoryOptimization && preset.enableThrottling
                    && preset.useDeviceDetection);
    }
    // Auto and Custom have no row of their own, so a lookup by mode has to deal with these two
    // first.
    EXPECT_FALSE(modePresets().contains(PerformanceMode::Auto));
    EXPECT_FALSE(modePresets().contains(PerformanceMode::Custom));
}

TEST(PerformanceSettingsRecord, ModeNames)
{
    for (const auto mode : kPerformanceModes)
        EXPECT_EQ(performanceModeFromName(performanceModeName(mode)), mode);
    EXPECT_EQ(performanceModeName(PerformanceMode::Custom), "custom");
    EXPECT_EQ(performanceModeText(PerformanceMode::High), "PerformanceMode.high");
    // Only the exact lower-case name matches. Other text, the empty one included, gives Auto.
    EXPECT_EQ(performanceModeFromName("HIGH"), PerformanceMode::Auto);
    EXPECT_EQ(performanceModeFromName(""), PerformanceMode::Auto);
}

TEST(PerformanceSettingsRecord, ValuesByKeyAreTypedAndLimitedToAdjustableFields)
{
    const auto high = modePresets().at(PerformanceMode::High);
    // Value keeps the type along with the number, so 30 must come back as an int and 1.0 as a
    // double.
    EXPECT_EQ(high.valueOf("batchSize"), PerformanceSettings::Value(30));
    EXPECT_EQ(high.valueOf("timeoutMultiplier"), PerformanceSettings::Value(1.0));
    EXPECT_EQ(high.valueOf("enableThrottling"), PerformanceSettings::Value(true));
    // An empty answer has two meanings: the key is not adjustable, as here, or the field is unset,
    // as with the default record below.
    EXPECT_EQ(high.valueOf("useDeviceDetection"), std::nullopt);
    EXPECT_EQ(high.valueOf("performanceMode"), std::nullopt);
    EXPECT_EQ(PerformanceSettings{}.valueOf("batchSize"), std::nullopt);

    // withValue returns a changed copy, which is why the calls can be chained.
    const auto changed = PerformanceSettings{}.withValue("maxImageWidth", 822).withValue(
        "timeoutMultiplier", 2.25);
    EXPECT_EQ(changed.maxImageWidth, 822);
    EXPECT_EQ(changed.timeoutMultiplier, 2.25);
    EXPECT_FALSE(PerformanceSettings{}.withValue("enableMemoryOptimization", false)
                     .enableMemoryOptimization);
    // Types must match exactly in both directions: 2.0 is refused for the batch size and a whole 2
    // for the factor, although fromJson accepts a whole 2 there. A key that valueOf leaves empty
    // as not adjustable throws here.
    EXPECT_THROW(PerformanceSettings{}.withValue("batchSize", 2.0), std::invalid_argument);
    EXPECT_THROW(PerformanceSettings{}.withValue("timeoutMultiplier", 2), std::invalid_argument);
    EXPECT_THROW(PerformanceSettings{}.withValue("useDeviceDetection", false), std::invalid_argument);
}

} // namespace
} // namespace kv::core
