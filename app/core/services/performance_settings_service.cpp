/*
 * Works out which performance settings apply from a stored record, a stored mode and a preset, and
 * writes the first two back. The record and the mode are read from the key-value store on first
 * use and then served from memory. A lookup by key checks the asked kind, then merges the stored
 * record over the preset that the mode or the device selects. Saving writes the store before the
 * cache, so the two stay in step when a write throws. The self-test saves through the same path,
 * between taking and releasing a snapshot that overlapping tests share.
 */
#include "core/services/performance_settings_service.h"

#include "core/logging/log_categories.h"
#include "core/platform/key_value_store.h"
#include "core/services/device_info.h"

#include <concepts>
#include <exception>
#include <utility>

namespace kv::core {

namespace {

const QString kSettingsKey = QStringLiteral("performance_settings");
// The record has a performanceMode field of its own, but getEffectiveSettings goes by the mode
// stored under this key.
const QString kModeKey = QStringLiteral("performance_mode");

void console(const QString& line)
{
    qCInfo(lcSettings).noquote() << line;
}

// Every setting asked for goes through these steps, so their lines are debug output; a line is
// only made while that output is on.
template <std::invocable Line>
void trace(Line&& line)
{
    qCDebug(lcSettings).noquote() << std::forward<Line>(line)();
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString numberText(const std::optional<int>& value)
{
    return value ? QString::number(*value) : QStringLiteral("null");
}

QString valueText(const std::optional<PerformanceSettings::Value>& value)
{
    if (!value)
        return QStringLiteral("null");
    if (const auto* integer = std::get_if<int>(&*value))
        return QString::number(*integer);
    if (const auto* real = std::get_if<double>(&*value)) {
        // Keep reals recognisable as reals: 2.0, not 2.
        const QString text = QString::number(*real, 'g', 15);
        // 'g' prints 2.0 as "2", which gets ".0" added. 1e+20 has no point but is known by its
        // exponent, and a suffix would make it the malformed "1e+20.0".
        return text.contains(QLatin1Char('.')) || text.contains(QLatin1Char('e'))
                   ? text
                   : text + QStringLiteral(".0");
    }
    // Integers and reals have returned above. For an alternative other than bool, std::get would
    // throw here.
    return boolText(std::get<bool>(*value));
}

QString leadingNumbers(const PerformanceSettings& s)
{
    return QStringLiteral("maxConcurrentCompressions: ") + numberText(s.maxConcurrentCompressions)
           + QStringLiteral(", maxConcurrentUploads: ") + numberText(s.maxConcurrentUploads);
}

const char* kindName(PerformanceSettings::ValueKind kind)
{
    switch (kind) {
    case PerformanceSettings::ValueKind::Integer: return "an integer";
    case PerformanceSettings::ValueKind::Real: return "a real number";
    case PerformanceSettings::ValueKind::Switch: return "a boolean";
    }
    // Reached only by a value outside the enumerators. With no default label, the compiler can
    // still warn when a new kind lacks a case.
    return "a value";
}

} // namespace

PerformanceSettingsService& PerformanceSettingsService::instance()
{
    // Never released: callers may still ask while the process shuts down.
    static auto* const service = new PerformanceSettingsService();
    return *service;
}

QCoro::Task<PerformanceSettings> PerformanceSettingsService::getSettings()
{
    if (m_cachedSettings)
        co_return *m_cachedSettings;
    const auto text = co_await app::KeyValueStore::getString(kSettingsKey);
    PerformanceSettings settings;
    // Missing text is no error: the default-constructed record is used and cached like a stored
    // one.
    if (text) {
        try {
            settings = PerformanceSettings::fromJson(nlohmann::ordered_json::parse(text->toStdString()));
        } catch (const std::exception& error) {
            // The unreadable text stays stored; the defaults serve until it is replaced.
            qCWarning(lcSettings).noquote() << QStringLiteral("Error loading performance settings: ") + QString::fromUtf8(error.what());
            settings = PerformanceSettings{};
        }
    }
    // The fallback is cached too, so an unreadable record is parsed and warned about again only
    // after clearCache.
    m_cachedSettings = settings;
    co_return settings;
}

QCoro::Task<PerformanceMode> PerformanceSettingsService::getPerformanceMode()
{
    if (m_cachedMode)
        co_return *m_cachedMode;
    const auto name = co_await app::KeyValueStore::getString(kModeKey);
    const PerformanceMode mode = name ? performanceModeFromName(*name) : PerformanceMode::Auto;
    // From here on the cached mode answers. A value changed directly in the store is not seen
    // until clearCache.
    m_cachedMode = mode;
    co_return mode;
}

QCoro::Task<PerformanceSettings> PerformanceSettingsService::getEffectiveSettings()
{
    const PerformanceMode mode = co_await getPerformanceMode();
    // The mode is read once and handed on, so the whole calculation runs under one mode even if
    // another is saved meanwhile.
    co_return co_await getEffectiveSettingsFor(mode);
}

QCoro::Task<PerformanceSettings> PerformanceSettingsService::getEffectiveSettingsFor(PerformanceMode mode)
{
    const PerformanceSettings stored = co_await getSettings();
    trace([&] { return QStringLiteral("🔧 Performance mode: ") + performanceModeText(mode); });
    trace([&] { return QStringLiteral("🔧 Stored settings: ") + leadingNumbers(stored); });
    // Custom takes the stored record whole, with no preset beneath it. A number left unset stays
    // unset, and getSettingValue then falls back to the caller's default.
    if (mode == PerformanceMode::Custom) {
        trace([&] { return QStringLiteral("🔧 Effective settings (custom, as stored): ") + leadingNumbers(stored); });
        co_return stored;
    }
    // Auto chooses its preset by device. The other modes look theirs up, and at() throws for a
    // mode the table lacks.
    const PerformanceSettings preset = mode == PerformanceMode::Auto
                                           ? co_await getDefaultSettingsForDevice()
                                           : modePresets().at(mode);
    trace([&] { return QStringLiteral("🔧 Preset settings: ") + leadingNumbers(preset); });
    const PerformanceSettings effective = mergeWithDeviceDefaults(stored, preset);
    trace([&] { return QStringLiteral("🔧 Effective settings: ") + leadingNumbers(effective); });
    co_return effective;
}

QCoro::Task<PerformanceSettings> PerformanceSettingsService::getDefaultSettingsForDevice()
{
    // The core count goes into the trace line only; the two low-end answers choose the preset.
    const int cores = co_await DeviceInfo::getCpuCores();
    const bool lowEnd = co_await DeviceInfo::isLowEndDevice();
    const bool veryLowEnd = co_await DeviceInfo::isVeryLowEndDevice();
    trace([&] {
        return QStringLiteral("🔧 Device detection - cores: ") + QString::number(cores) + QStringLiteral(", isLowEnd: ")
               + boolText(lowEnd) + QStringLiteral(", isVeryLowEnd: ") + boolText(veryLowEnd);
    });
    // The stricter answer is tested first: a device reported as both low-end and very low-end gets
    // Low, not Medium.
    if (veryLowEnd)
        co_return modePresets().at(PerformanceMode::Low);
    if (lowEnd)
        co_return modePresets().at(PerformanceMode::Medium);
    co_return modePresets().at(PerformanceMode::High);
}

// Lays the stored numbers over the preset; a number that is not stored keeps the preset's value.
// With only maxConcurrentCompressions 5 stored, the result has 5 there and the preset's other
// numbers. Stored switches count only alongside a stored number; without one, the preset's
// switches stand.
PerformanceSettings PerformanceSettingsService::mergeWithDeviceDefaults(const PerformanceSettings& stored,
                                                                        const PerformanceSettings& preset)
{
    // Only numbers make a record customised; switches alone do not.
    const bool customised = stored.hasAnyNumber();
    trace([&] { return QStringLiteral("🔧 User has customizations: ") + boolText(customised); });
    PerformanceSettings merged =
        customised ? preset.copyWith({
                         .maxConcurrentCompressions = stored.maxConcurrentCompressions,
                         .maxConcurrentUploads = stored.maxConcurrentUploads,
                         .maxConcurrentFileProcessing = stored.maxConcurrentFileProcessing,
                         .maxImageWidth = stored.maxImageWidth,
                         .imageCompressionQuality = stored.imageCompressionQuality,
                         .maxImageMemoryThresholdMB = stored.maxImageMemoryThresholdMB,
                         .operationDelayMs = stored.operationDelayMs,
                         .uiUpdateFrequencyMs = stored.uiUpdateFrequencyMs,
                         .timeoutMultiplier = stored.timeoutMultiplier,
                         .batchSize = stored.batchSize,
                         .performanceMode = stored.performanceMode,
                         .enableMemoryOptimization = stored.enableMemoryOptimization,
                         .enableThrottling = stored.enableThrottling,
                     })
                   : preset.copyWith({.performanceMode = stored.performanceMode});
    // Neither copyWith call above passes this field, so without the assignment the preset's value
    // would replace the user's.
    merged.useDeviceDetection = stored.useDeviceDetection;
    return merged;
}

QCoro::Task<std::optional<PerformanceSettings::Value>> PerformanceSettingsService::getSettingValue(
    QString key, PerformanceSettings::ValueKind asked, std::optional<Value> defaultValue)
{
    // An unknown key has no kind. It skips the check and ends with the caller's default instead of
    // an error.
    const auto kind = PerformanceSettings::kindOf(key);
    // Checked here because getSetting unpacks the variant with std::get<T>, which would fail
    // without naming the key. Asking for timeoutMultiplier as int reports "is a real number, asked
    // as an integer". As this is a coroutine, the caller gets the exception when it awaits the
    // task.
    if (kind && *kind != asked)
        throw std::invalid_argument("performance setting \"" + key.toStdString() + "\" is "
                                    + kindName(*kind) + ", asked as " + kindName(asked));
    const PerformanceSettings effective = co_await getEffectiveSettings();
    std::optional<Value> value = kind ? effective.valueOf(key) : std::nullopt;
    // When a default was passed, the value is set from here on. The getSetting overload with a
    // default relies on that and dereferences the result unchecked.
    if (!value)
        value = defaultValue;
    trace([&] {
        return QStringLiteral("🔧 PerformanceSettingsService.getSetting(") + key + QStringLiteral("): ")
               + valueText(value) + QStringLiteral(" (default: ") + valueText(defaultValue) + QStringLiteral(")");
    });
    co_return value;
}

QCoro::Task<void> PerformanceSettingsService::saveSettings(PerformanceSettings settings)
{
    // The record is taken by value, so it outlives the suspension here. If the write throws, the
    // cache keeps the earlier record.
    co_await app::KeyValueStore::setString(kSettingsKey, QString::fromStdString(settings.toJsonText()));
    m_cachedSettings = settings;
}

QCoro::Task<void> PerformanceSettingsService::savePerformanceMode(PerformanceMode mode)
{
    co_await app::KeyValueStore::setString(kModeKey, performanceModeName(mode));
    m_cachedMode = mode;
}

QCoro::Task<void> PerformanceSettingsService::resetToDefault()
{
    co_await app::KeyValueStore::remove(kSettingsKey);
    co_await app::KeyValueStore::remove(kModeKey);
    // Cleared after both removals, so that values cached while they were running are dropped as
    // well.
    clearCache();
}

// Drops only the copies in memory; the next read goes to the store again.
void PerformanceSettingsService::clearCache()
{
    m_cachedSettings.reset();
    m_cachedMode.reset();
}

QCoro::Task<void> PerformanceSettingsService::testSettings()
{
    console(QStringLiteral("🧪 Testing Performance Settings..."));
    const PerformanceSettings effective = co_await getEffectiveSettings();
    console(QStringLiteral("🧪 Effective settings: ") + effective.toString());
    const int compressions = co_await getSetting(QStringLiteral("maxConcurrentCompressions"), 1);
    const int uploads = co_await getSetting(QStringLiteral("maxConcurrentUploads"), 2);
    const int delay = co_await getSetting(QStringLiteral("operationDelayMs"), 500);
    console(QStringLiteral("🧪 Test results:"));
    console(QStringLiteral("  - maxConcurrentCompressions: ") + QString::number(compressions));
    console(QStringLiteral("  - maxConcurrentUploads: ") + QString::number(uploads));
    console(QStringLiteral("  - operationDelayMs: ") + QString::number(delay));
    // A diagnostic may not change what the user saved: the record goes back afterwards.
    co_await holdStoredRecord();
    // A catch block cannot co_await, so the error is kept and rethrown after the record has been
    // released.
    std::exception_ptr error;
    try {
        co_await updateSetting();
        // saveSettings has just cached the record it stored, so this yields the same text.
        // putBackStoredRecord compares it with the store to tell the test's record from a later
        // save.
        m_selfTestHold.writtenText = QString::fromStdString(m_cachedSettings->toJsonText());
        // Expected to print 5 in every mode: Custom uses the record whole, and elsewhere a stored
        // number beats the preset.
        const int after = co_await getSetting(QStringLiteral("maxConcurrentCompressions"), 1);
        console(QStringLiteral("  - After update maxConcurrentCompressions: ") + QString::number(after));
    } catch (...) {
        error = std::current_exception();
    }
    co_await releaseStoredRecord();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<void> PerformanceSettingsService::holdStoredRecord()
{
    SelfTestHold& hold = m_selfTestHold;
    // Counted before the first suspension, so a test that starts during the read below joins this
    // hold instead of taking a second snapshot.
    if (hold.holders++ > 0)
        co_return;
    hold.cached = m_cachedSettings;
    try {
        hold.storedText = co_await app::KeyValueStore::getString(kSettingsKey);
        // Tells a snapshot of an absent record, where storedText is empty, from having no
        // snapshot; without one, the release leaves the store alone.
        hold.taken = true;
    } catch (...) {
        // testSettings does not release a hold it failed to get, so the count is undone here.
        --hold.holders;
        throw;
    }
}

QCoro::Task<void> PerformanceSettingsService::releaseStoredRecord()
{
    SelfTestHold& hold = m_selfTestHold;
    std::exception_ptr error;
    // The last test puts the record back while it still holds it, so that a test starting
    // meanwhile shares the snapshot instead of taking the test's value for the user's.
    if (hold.holders == 1 && hold.taken && hold.writtenText) {
        try {
            co_await putBackStoredRecord();
        } catch (...) {
            error = std::current_exception();
        }
    }
    // The count drops even when putting back failed, or later tests would go on using this
    // snapshot. If another test joined during the put-back, the count goes from 2 to 1 and the
    // snapshot stays for it.
    if (--hold.holders == 0)
        hold = SelfTestHold{};
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<void> PerformanceSettingsService::putBackStoredRecord()
{
    // Emptied before the first suspension, so a test that writes during the put-back leaves a new
    // text for its own release to handle.
    const std::optional<QString> written = std::exchange(m_selfTestHold.writtenText, std::nullopt);
    // Another text, or none, means that the record was saved or reset after the test wrote it;
    // that newer state wins.
    if (co_await app::KeyValueStore::getString(kSettingsKey) != written) {
        console(QStringLiteral("  - Settings saved during the test are kept"));
        co_return;
    }
    // The raw text is written back without saveSettings, so even an unreadable record returns
    // unchanged. The cache therefore has to be restored separately below.
    if (m_selfTestHold.storedText)
        co_await app::KeyValueStore::setString(kSettingsKey, *m_selfTestHold.storedText);
    else
        co_await app::KeyValueStore::remove(kSettingsKey);
    m_cachedSettings = m_selfTestHold.cached;
    console(QStringLiteral("  - Stored settings put back as they were"));
}

// Starts from getSettings, so the other fields keep their stored values; after an unreadable
// record it starts from the defaults.
QCoro::Task<void> PerformanceSettingsService::updateSetting()
{
    const PerformanceSettings stored = co_await getSettings();
    co_await saveSettings(stored.copyWith({.maxConcurrentCompressions = 5}));
}

} // namespace kv::core
