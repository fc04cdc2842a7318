/*
 * Converts performance settings to and from JSON, reads and changes single settings by their key,
 * and supplies the preset rows of numbers. Tables pair each JSON key with a pointer to its member,
 * so the JSON functions and the functions that take a key walk the same list and agree on the
 * names. The real-valued timeoutMultiplier and the mode stand outside the tables and are handled
 * by hand in each function. A change by key or by copyWith returns a new object and leaves the old
 * one as it was.
 */
#include "core/models/performance_settings.h"

#include <algorithm>
#include <limits>

namespace kv::core {

namespace {

using Json = nlohmann::ordered_json;
using IntField = std::optional<int> PerformanceSettings::*;
using BoolField = bool PerformanceSettings::*;

// One row of the integer table: `field` is a pointer to member, applied to an object as
// s.*member.field.
struct IntMember {
    const char* key;
    IntField field;
};

// The nine integer numbers; timeoutMultiplier sits between uiUpdateFrequencyMs and batchSize.
constexpr std::array<IntMember, 8> kLeadingInts{{
    {"maxConcurrentCompressions", &PerformanceSettings::maxConcurrentCompressions},
    {"maxConcurrentUploads", &PerformanceSettings::maxConcurrentUploads},
    {"maxConcurrentFileProcessing", &PerformanceSettings::maxConcurrentFileProcessing},
    {"maxImageWidth", &PerformanceSettings::maxImageWidth},
    {"imageCompressionQuality", &PerformanceSettings::imageCompressionQuality},
    {"maxImageMemoryThresholdMB", &PerformanceSettings::maxImageMemoryThresholdMB},
    {"operationDelayMs", &PerformanceSettings::operationDelayMs},
    {"uiUpdateFrequencyMs", &PerformanceSettings::uiUpdateFrequencyMs},
}};
// Kept out of kLeadingInts so that toJson can write timeoutMultiplier before it; allInts() joins
// the two again where the order does not matter.
constexpr IntMember kBatchSize{"batchSize", &PerformanceSettings::batchSize};
constexpr const char* kTimeoutMultiplier = "timeoutMultiplier";
constexpr const char* kPerformanceMode = "performanceMode";

struct BoolMember {
    const char* key;
    BoolField field;
};
// The order matters beyond the JSON: the functions that take a key look only at the first
// kAdjustableSwitches rows, so useDeviceDetection has to stay last.
constexpr std::array<BoolMember, 3> kSwitches{{
    {"enableMemoryOptimization", &PerformanceSettings::enableMemoryOptimization},
    {"enableThrottling", &PerformanceSettings::enableThrottling},
    {"useDeviceDetection", &PerformanceSettings::useDeviceDetection},
}};
// useDeviceDetection is not adjustable by key.
constexpr std::size_t kAdjustableSwitches = 2;

std::array<IntMember, 9> allInts()
{
    std::array<IntMember, 9> all{};
    std::copy(kLeadingInts.begin(), kLeadingInts.end(), all.begin());
    // Index 8 is the slot after the eight copied rows. A new row in kLeadingInts needs both the
    // array size and this index raised.
    all[8] = kBatchSize;
    return all;
}

const char* kindName(const Json& value)
{
    return value.type_name();
}

// The message quotes the value as JSON, for example: member "batchSize" must be an integer, not
// string "15".
[[noreturn]] void wrongKind(const char* key, const char* expected, const Json& value)
{
    throw PerformanceSettingsFormatError(std::string("performance settings member \"") + key
                                         + "\" must be " + expected + ", not "
                                         + kindName(value) + " " + value.dump());
}

// An absent member and a null both mean no number. A real such as 3.0 is refused even though it is
// whole.
std::optional<int> readInt(const Json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    // Unsigned values are tested first because is_number_integer() is true for them too. Read as
    // int64_t, 18446744073709551615 would turn into -1 and pass the range check; here it is
    // refused. A parsed 1080 takes this branch, a parsed -5 the next one.
    if (it->is_number_unsigned()) {
        const auto n = it->get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            wrongKind(key, "an integer in range", *it);
        return static_cast<int>(n);
    }
    if (it->is_number_integer()) {
        const auto n = it->get<std::int64_t>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            wrongKind(key, "an integer in range", *it);
        return static_cast<int>(n);
    }
    wrongKind(key, "an integer", *it);
}

std::optional<double> readReal(const Json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    // Integers are accepted as well, so a stored 2 reads as 2.0.
    if (it->is_number())
        return it->get<double>();
    wrongKind(key, "a number", *it);
}

// A switch has no unset state: absent or null reads as true, so only an explicit false turns one
// off.
bool readSwitch(const Json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return true;
    if (it->is_boolean())
        return it->get<bool>();
    wrongKind(key, "a boolean", *it);
}

// An unset number becomes a null member instead of being left out; readInt and readReal turn that
// null back into no number.
Json optionalJson(const auto& value)
{
    return value ? Json(*value) : Json(nullptr);
}

// Takes the numbers by position, in the order toJson writes them; neighbouring ints can be swapped
// without a compile error. The mode and the switches keep their default values, so the caller of a
// preset has to set the mode itself.
PerformanceSettings preset(int compressions, int uploads, int fileProcessing, int width,
                           int quality, int memoryMb, int delayMs, int uiMs, double timeout,
                           int batch)
{
    PerformanceSettings s;
    s.maxConcurrentCompressions = compressions;
    s.maxConcurrentUploads = uploads;
    s.maxConcurrentFileProcessing = fileProcessing;
    s.maxImageWidth = width;
    s.imageCompressionQuality = quality;
    s.maxImageMemoryThresholdMB = memoryMb;
    s.operationDelayMs = delayMs;
    s.uiUpdateFrequencyMs = uiMs;
    s.timeoutMultiplier = timeout;
    s.batchSize = batch;
    return s;
}

} // namespace

// These names are what toJson stores and performanceModeFromName compares against. If one changes,
// settings saved under the old name read back as Auto.
QString performanceModeName(PerformanceMode mode)
{
    switch (mode) {
    case PerformanceMode::Auto: return QStringLiteral("auto");
    case PerformanceMode::Low: return QStringLiteral("low");
    case PerformanceMode::Medium: return QStringLiteral("medium");
    case PerformanceMode::High: return QStringLiteral("high");
    case PerformanceMode::Custom: return QStringLiteral("custom");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return QStringLiteral("auto");
}

// The match is exact, case included: "low" gives Low, while "Low" or an unknown name gives Auto
// without an error.
PerformanceMode performanceModeFromName(const QString& name)
{
    for (const auto mode : kPerformanceModes) {
        if (performanceModeName(mode) == name)
            return mode;
    }
    return PerformanceMode::Auto;
}

QString performanceModeText(PerformanceMode mode)
{
    return QStringLiteral("PerformanceMode.") + performanceModeName(mode);
}

PerformanceSettings PerformanceSettings::copyWith(const Changes& c) const
{
    PerformanceSettings copy = *this;
    // Generic because the fields differ in type. An unset change keeps the current value, and a
    // change to false or 0 still counts as set.
    const auto keep = [](auto& target, const auto& change) {
        if (change)
            target = *change;
    };
    keep(copy.maxConcurrentCompressions, c.maxConcurrentCompressions);
    keep(copy.maxConcurrentUploads, c.maxConcurrentUploads);
    keep(copy.maxConcurrentFileProcessing, c.maxConcurrentFileProcessing);
    keep(copy.maxImageWidth, c.maxImageWidth);
    keep(copy.imageCompressionQuality, c.imageCompressionQuality);
    keep(copy.maxImageMemoryThresholdMB, c.maxImageMemoryThresholdMB);
    keep(copy.operationDelayMs, c.operationDelayMs);
    keep(copy.uiUpdateFrequencyMs, c.uiUpdateFrequencyMs);
    keep(copy.timeoutMultiplier, c.timeoutMultiplier);
    keep(copy.batchSize, c.batchSize);
    keep(copy.performanceMode, c.performanceMode);
    keep(copy.enableMemoryOptimization, c.enableMemoryOptimization);
    keep(copy.enableThrottling, c.enableThrottling);
    return copy;
}

// Asks whether a number is present, not whether it differs from zero: a stored 0 counts. The mode
// and the switches play no part.
bool PerformanceSettings::hasAnyNumber() const
{
    for (const auto& member : allInts()) {
        if ((this->*member.field).has_value())
            return true;
    }
    return timeoutMultiplier.has_value();
}

nlohmann::ordered_json PerformanceSettings::toJson() const
{
    // ordered_json keeps members in the order they are added, so the sequence of the statements
    // below is the order in the text.
    Json json = Json::object();
    for (const auto& member : kLeadingInts)
        json[member.key] = optionalJson(this->*member.field);
    json[kTimeoutMultiplier] = optionalJson(timeoutMultiplier);
    json[kBatchSize.key] = optionalJson(batchSize);
    json[kPerformanceMode] = performanceModeName(performanceMode).toStdString();
    for (const auto& member : kSwitches)
        json[member.key] = this->*member.field;
    return json;
}

std::string PerformanceSettings::toJsonText() const
{
    return toJson().dump();
}

// Strict about numbers and switches, where the first wrong kind throws, but lenient about the
// mode. Members with other names are ignored.
PerformanceSettings PerformanceSettings::fromJson(const nlohmann::ordered_json& json)
{
    if (!json.is_object())
        throw PerformanceSettingsFormatError(std::string("performance settings must be a JSON object, not ")
                                             + json.type_name());
    PerformanceSettings s;
    for (const auto& member : allInts())
        s.*member.field = readInt(json, member.key);
    s.timeoutMultiplier = readReal(json, kTimeoutMultiplier);
    const auto mode = json.find(kPerformanceMode);
    // A missing mode or one that is not a string leaves the default in place, and an unknown name
    // becomes Auto.
    if (mode != json.end() && mode->is_string())
        s.performanceMode = performanceModeFromName(QString::fromStdString(mode->get<std::string>()));
    for (const auto& member : kSwitches)
        s.*member.field = readSwitch(json, member.key);
    return s;
}

// Tells which alternative withValue expects for a key. No kind means the key cannot be adjusted,
// which holds for performanceMode and useDeviceDetection too.
std::optional<PerformanceSettings::ValueKind> PerformanceSettings::kindOf(const QString& key)
{
    if (key == QLatin1String(kTimeoutMultiplier))
        return ValueKind::Real;
    for (const auto& member : allInts()) {
        if (key == QLatin1String(member.key))
            return ValueKind::Integer;
    }
    for (std::size_t i = 0; i < kAdjustableSwitches; ++i) {
        if (key == QLatin1String(kSwitches[i].key))
            return ValueKind::Switch;
    }
    return std::nullopt;
}

// No value can mean an unset number or a key that is not adjustable; kindOf tells the two apart. A
// switch always has a value.
std::optional<PerformanceSettings::Value> PerformanceSettings::valueOf(const QString& key) const
{
    if (key == QLatin1String(kTimeoutMultiplier)) {
        if (timeoutMultiplier)
            return Value(*timeoutMultiplier);
        return std::nullopt;
    }
    for (const auto& member : allInts()) {
        if (key == QLatin1String(member.key)) {
            if (const auto& n = this->*member.field)
                return Value(*n);
            return std::nullopt;
        }
    }
    for (std::size_t i = 0; i < kAdjustableSwitches; ++i) {
        if (key == QLatin1String(kSwitches[i].key))
            return Value(this->*kSwitches[i].field);
    }
    return std::nullopt;
}

// Sets one member and leaves performanceMode untouched, so a caller that wants the change marked
// as Custom must do that separately.
PerformanceSettings PerformanceSettings::withValue(const QString& key, Value value) const
{
    PerformanceSettings copy = *this;
    const auto fail = [&key](const char* expected) {
        throw std::invalid_argument("performance setting \"" + key.toStdString() + "\" takes "
                                    + expected);
    };
    if (key == QLatin1String(kTimeoutMultiplier)) {
        // The variant must hold exactly a double: an int 2 is refused here, although readReal
        // accepts a 2 from JSON.
        if (!std::holds_alternative<double>(value))
            fail("a real number");
        copy.timeoutMultiplier = std::get<double>(value);
        return copy;
    }
    for (const auto& member : allInts()) {
        if (key == QLatin1String(member.key)) {
            if (!std::holds_alternative<int>(value))
                fail("an integer");
            copy.*member.field = std::get<int>(value);
            return copy;
        }
    }
    for (std::size_t i = 0; i < kAdjustableSwitches; ++i) {
        if (key == QLatin1String(kSwitches[i].key)) {
            if (!std::holds_alternative<bool>(value))
                fail("a boolean");
            copy.*kSwitches[i].field = std::get<bool>(value);
            return copy;
        }
    }
    throw std::invalid_argument("\"" + key.toStdString() + "\" is not an adjustable performance setting");
}

QString PerformanceSettings::toString() const
{
    return QStringLiteral("PerformanceSettings") + QString::fromStdString(toJsonText());
}

// Built on the first call and shared afterwards, so the reference stays good until the program
// ends. Auto and Custom have no row: look a mode up with find(), since at() would throw for them.
// The Medium row, for example, reads as 1 compression, 2 uploads, 4 files processed, width 1080,
// quality 75, 50 MB, both intervals 500 ms, timeout factor 2.0 and batches of 15.
const std::map<PerformanceMode, PerformanceSettings>& modePresets()
{
    static const std::map<PerformanceMode, PerformanceSettings> presets{
        {PerformanceMode::Low, preset(1, 1, 2, 1080, 50, 25, 1000, 1000, 3.0, 5)},
        {PerformanceMode::Medium, preset(1, 2, 4, 1080, 75, 50, 500, 500, 2.0, 15)},
        // 1980, not 1920, is the high row's width.
        {PerformanceMode::High, preset(3, 6, 8, 1980, 85, 100, 100, 250, 1.0, 30)},
    };
    return presets;
}

} // namespace kv::core
