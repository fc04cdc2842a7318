// The one keeper of the performance settings: stored record and governing mode (cached),
// effective settings per mode, single settings by JSON key, save, reset and a self-test.
#pragma once

#include "core/models/performance_settings.h"

#include <QCoroTask>
#include <QString>

#include <concepts>
#include <optional>
#include <stdexcept>

namespace kv::core {

template <typename T>
concept PerformanceSettingType =
    std::same_as<T, int> || std::same_as<T, double> || std::same_as<T, bool>;

class PerformanceSettingsService {
public:
    // Made at first use; lives for the whole process.
    static PerformanceSettingsService& instance();

    PerformanceSettingsService(const PerformanceSettingsService&) = delete;
    PerformanceSettingsService& operator=(const PerformanceSettingsService&) = delete;

    // The stored record; an unreadable one reads as the default record (and stays stored).
    QCoro::Task<PerformanceSettings> getSettings();
    // The governing mode; unknown or missing reads as auto.
    QCoro::Task<PerformanceMode> getPerformanceMode();
    // The settings in force under the governing mode.
    QCoro::Task<PerformanceSettings> getEffectiveSettings();
    // The settings the given mode would put in force with the stored record.
    QCoro::Task<PerformanceSettings> getEffectiveSettingsFor(PerformanceMode mode);

    // One effective setting by JSON key, or the default when it has no value or the key is
    // not one of the ten numbers and two switches. T must match the setting's kind (int for
    // the integers, double for timeoutMultiplier, bool for the switches), else
    // std::invalid_argument.
    template <PerformanceSettingType T>
    QCoro::Task<T> getSetting(QString key, T defaultValue);
    template <PerformanceSettingType T>
    QCoro::Task<std::optional<T>> getSetting(QString key);

    QCoro::Task<void> saveSettings(PerformanceSettings settings);
    QCoro::Task<void> savePerformanceMode(PerformanceMode mode);
    QCoro::Task<void> resetToDefault();
    void clearCache();

    // Console self-test: stores maxConcurrentCompressions 5, reads it back, then puts the
    // stored record back as it was (absent included). Tests that overlap share one snapshot,
    // put back by the last to end; a record saved meanwhile is kept.
    QCoro::Task<void> testSettings();
    // Stores the record again with maxConcurrentCompressions 5.
    QCoro::Task<void> updateSetting();

private:
    PerformanceSettingsService() = default;

    QCoro::Task<PerformanceSettings> getDefaultSettingsForDevice();
    static PerformanceSettings mergeWithDeviceDefaults(const PerformanceSettings& stored,
                                                       const PerformanceSettings& preset);

    using Value = PerformanceSettings::Value;
    QCoro::Task<std::optional<Value>> getSettingValue(QString key, PerformanceSettings::ValueKind asked,
                                                      std::optional<Value> defaultValue);
    template <PerformanceSettingType T>
    static constexpr PerformanceSettings::ValueKind kindOf();

    // The stored record as the first of the running self-tests found it.
    struct SelfTestHold {
        int holders = 0;
        bool taken = false;
        std::optional<QString> storedText;
        std::optional<PerformanceSettings> cached;
        // What a self-test stored last; only that text is replaced when the hold ends.
        std::optional<QString> writtenText;
    };
    QCoro::Task<void> holdStoredRecord();
    QCoro::Task<void> releaseStoredRecord();
    QCoro::Task<void> putBackStoredRecord();

    std::optional<PerformanceSettings> m_cachedSettings;
    std::optional<PerformanceMode> m_cachedMode;
    SelfTestHold m_selfTestHold;
};

template <PerformanceSettingType T>
constexpr PerformanceSettings::ValueKind PerformanceSettingsService::kindOf()
{
    if constexpr (std::same_as<T, int>)
        return PerformanceSettings::ValueKind::Integer;
    else if constexpr (std::same_as<T, double>)
        return PerformanceSettings::ValueKind::Real;
    else
        return PerformanceSettings::ValueKind::Switch;
}

template <PerformanceSettingType T>
QCoro::Task<std::optional<T>> PerformanceSettingsService::getSetting(QString key)
{
    const auto value = co_await getSettingValue(std::move(key), kindOf<T>(), std::nullopt);
    co_return value ? std::optional<T>(std::get<T>(*value)) : std::nullopt;
}

template <PerformanceSettingType T>
QCoro::Task<T> PerformanceSettingsService::getSetting(QString key, T defaultValue)
{
    const auto value = co_await getSettingValue(std::move(key), kindOf<T>(), Value(defaultValue));
    co_return std::get<T>(*value);
}

} // namespace kv::core
