/*
 * Turns a file's size, the device's time-out factor and the attempt number into the waits and time
 * limits that the retries of a sync run on. The two calculate functions fetch the factor and hand
 * it to the plain ones, which depend on their arguments alone. Other functions decide which errors
 * end the retries and phrase the time left.
 */
#include "features/photo_selection/presentation/bloc/sync/sync_limits.h"

#include "core/services/device_info.h"
#include "core/services/performance_settings_service.h"

#include <algorithm>
#include <cmath>

namespace kv::photo_selection {

// The first attempt gives a base of 2000 ms, the second 3000 and the third 4500. A draw of 0 adds
// 5 % and a draw of 1 takes 5 % off, so the first wait lies between 1900 and 2100 ms.
std::chrono::milliseconds syncBackoff(int attempt, double draw)
{
    const double base = double(std::llround(2000.0 * std::pow(1.5, attempt - 1)));
    const double jitter = double(std::llround(base * 0.1 * (0.5 - std::clamp(draw, 0.0, 1.0))));
    return std::chrono::milliseconds(qint64(base + jitter));
}

// The match is case-sensitive and depends on the wording that requireReadable throws; change both
// together.
bool isUnretryableSyncError(const std::exception_ptr& error)
{
    const QString text = core::errorText(error);
    return text.contains(QLatin1String("permission denied")) || text.contains(QLatin1String("file not found"));
}

namespace {

// The cap applies after the multiplier, so a slow device cannot exceed it. Compressing 10 MiB at
// multiplier 1 gives 10 × 30000 + 120000 = 420000 ms.
std::chrono::milliseconds sizedLimit(qint64 bytes, double multiplier, double perMebibyte, qint64 base, qint64 cap)
{
    const double mebibytes = double(std::max<qint64>(bytes, 0)) / 1048576.0;
    const qint64 unscaled = std::llround(mebibytes * perMebibyte) + base;
    return std::chrono::milliseconds(std::clamp<qint64>(std::llround(double(unscaled) * multiplier), 0, cap));
}

} // namespace

std::chrono::milliseconds compressTimeout(qint64 bytes, double multiplier)
{
    return sizedLimit(bytes, multiplier, 30000, 120000, 2700000);
}

std::chrono::milliseconds uploadTimeout(qint64 bytes, double multiplier)
{
    return sizedLimit(bytes, multiplier, 60000, 300000, 5400000);
}

QCoro::Task<std::chrono::milliseconds> calculateCompressTimeout(qint64 bytes)
{
    co_return compressTimeout(bytes, co_await core::DeviceInfo::getTimeoutMultiplier());
}

QCoro::Task<std::chrono::milliseconds> calculateUploadTimeout(qint64 bytes)
{
    co_return uploadTimeout(bytes, co_await core::DeviceInfo::getTimeoutMultiplier());
}

QCoro::Task<int> effectiveBatchSize()
{
    return core::PerformanceSettingsService::instance().getSetting<int>(QStringLiteral("batchSize"), 4);
}

std::optional<QString> timeRemainingText(qint64 elapsedMs, int processed, int totalFiles)
{
    if (processed < 1 || totalFiles < 1)
        return std::nullopt;
    // With 4 of 10 files done in 60000 ms, 15000 ms each for the 6 left makes 90000 ms: "1m 30s
    // remaining".
    const qint64 remaining = std::llround(double(elapsedMs) / processed * (totalFiles - processed));
    if (remaining < 1)
        return std::nullopt;
    const qint64 hours = remaining / 3600000;
    const qint64 minutes = remaining / 60000 % 60;
    const qint64 seconds = remaining / 1000 % 60;
    if (hours >= 1)
        return QStringLiteral("%1h %2m remaining").arg(hours).arg(minutes);
    if (minutes >= 1)
        return QStringLiteral("%1m %2s remaining").arg(minutes).arg(seconds);
    return QStringLiteral("%1s remaining").arg(seconds);
}

} // namespace kv::photo_selection
