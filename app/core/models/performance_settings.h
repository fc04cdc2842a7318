// The user's tuning of the photo pipelines: ten optional numbers, a mode and three switches.
#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <array>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

namespace kv::core {

enum class PerformanceMode { Auto, Low, Medium, High, Custom };

inline constexpr std::array<PerformanceMode, 5> kPerformanceModes{
    PerformanceMode::Auto, PerformanceMode::Low, PerformanceMode::Medium, PerformanceMode::High,
    PerformanceMode::Custom};

// The bare stored name: "auto", "low", "medium", "high", "custom".
QString performanceModeName(PerformanceMode mode);
// Exact, case-sensitive match of a stored name; anything else is auto.
PerformanceMode performanceModeFromName(const QString& name);
// Console form, e.g. "PerformanceMode.high".
QString performanceModeText(PerformanceMode mode);

// A stored record whose members have the wrong kind of value.
class PerformanceSettingsFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PerformanceSettings {
    std::optional<int> maxConcurrentCompressions;
    std::optional<int> maxConcurrentUploads;
    std::optional<int> maxConcurrentFileProcessing;
    std::optional<int> maxImageWidth;
    std::optional<int> imageCompressionQuality;
    std::optional<int> maxImageMemoryThresholdMB;
    std::optional<int> operationDelayMs;
    std::optional<int> uiUpdateFrequencyMs;
    std::optional<double> timeoutMultiplier;
    std::optional<int> batchSize;
    PerformanceMode performanceMode = PerformanceMode::Auto;
    bool enableMemoryOptimization = true;
    bool enableThrottling = true;
    bool useDeviceDetection = true;

    // Arguments of copyWith; an absent member keeps the source's value. useDeviceDetection is
    // always carried over from the source.
    struct Changes {
        std::optional<int> maxConcurrentCompressions;
        std::optional<int> maxConcurrentUploads;
        std::optional<int> maxConcurrentFileProcessing;
        std::optional<int> maxImageWidth;
        std::optional<int> imageCompressionQuality;
        std::optional<int> maxImageMemoryThresholdMB;
        std::optional<int> operationDelayMs;
        std::optional<int> uiUpdateFrequencyMs;
        std::optional<double> timeoutMultiplier;
        std::optional<int> batchSize;
        std::optional<PerformanceMode> performanceMode;
        std::optional<bool> enableMemoryOptimization;
        std::optional<bool> enableThrottling;
    };

    PerformanceSettings copyWith(const Changes& changes) const;

    // True when at least one of the ten numbers is present.
    bool hasAnyNumber() const;

    // Fourteen members in field order; absent numbers as null.
    nlohmann::ordered_json toJson() const;
    std::string toJsonText() const;
    // Throws PerformanceSettingsFormatError when a member has the wrong kind of value.
    static PerformanceSettings fromJson(const nlohmann::ordered_json& json);

    // The ten numbers and the two adjustable switches, addressed by JSON key. An unknown key
    // (performanceMode and useDeviceDetection included) reads as none.
    using Value = std::variant<int, double, bool>;
    enum class ValueKind { Integer, Real, Switch };
    static std::optional<ValueKind> kindOf(const QString& key);
    std::optional<Value> valueOf(const QString& key) const;
    // A copy with one adjustable field replaced; a value of the wrong kind for the key, or an
    // unknown key, throws std::invalid_argument.
    PerformanceSettings withValue(const QString& key, Value value) const;

    // Diagnostic form for console lines.
    QString toString() const;

    bool operator==(const PerformanceSettings&) const = default;
};

// The low, medium and high preset rows; auto and custom have none.
const std::map<PerformanceMode, PerformanceSettings>& modePresets();

} // namespace kv::core
