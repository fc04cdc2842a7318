// The waits, time limits and time-remaining text of the raw-file sync.
#pragma once

#include "core/logging/log_categories.h"
#include "core/utils/retry.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace kv::photo_selection {

inline constexpr int syncAttempts = 3;

// Base 2000 ms × 1.5^(attempt − 1), plus a random ±5 % of it picked by `draw` in [0, 1).
std::chrono::milliseconds syncBackoff(int attempt, double draw);

// A vanished or unreadable local file fails at once: another attempt would meet it again.
// The test is on our own lower-case texts; the store's texts read otherwise and are retried.
bool isUnretryableSyncError(const std::exception_ptr& error);

// Three attempts of `operation`, each waited for at most `limit`; the waits and the limits run
// on `sleep`. An answer, a failure value included, comes back at once; the last error passes on.
// A timed-out attempt is not cancelled, and its late answer is dropped.
template <class T>
QCoro::Task<T> retryOperation(std::function<QCoro::Task<T>()> operation, QString label,
                              std::chrono::milliseconds limit, core::Sleep sleep = {})
{
    core::RetryPolicy policy;
    policy.attempts = syncAttempts;
    policy.sleep = sleep;
    policy.isFinal = isUnretryableSyncError;
    policy.backoff = [label](int attempt, double draw) {
        const std::chrono::milliseconds wait = syncBackoff(attempt, draw);
        qCInfo(lcSync).noquote() << label + QStringLiteral(": retrying in %1 ms").arg(wait.count());
        return wait;
    };
    const QString timeoutMessage = label + QStringLiteral(" timed out");
    return core::retrying<T>(
        [operation = std::move(operation), limit, timeoutMessage, sleep] {
            return core::withTimeout<T>(operation, limit, timeoutMessage, sleep);
        },
        std::move(policy), [label](const std::exception_ptr& error, int attempt) {
            qCWarning(lcSync).noquote() << label + QStringLiteral(" failed (attempt %1/%2): ").arg(attempt).arg(syncAttempts)
                                        + core::errorText(error);
            return true;
        });
}

// Time limits by the local file's size and the device's time-out factor.
std::chrono::milliseconds compressTimeout(qint64 bytes, double multiplier);
std::chrono::milliseconds uploadTimeout(qint64 bytes, double multiplier);
// The same with the factor of this device.
QCoro::Task<std::chrono::milliseconds> calculateCompressTimeout(qint64 bytes);
QCoro::Task<std::chrono::milliseconds> calculateUploadTimeout(qint64 bytes);

// The batch size of the upsert queue and of the un-sync: the setting batchSize, 4 by default.
QCoro::Task<int> effectiveBatchSize();

// "1h 2m remaining", "2m 5s remaining" or "45s remaining" for the files still to do at the pace
// so far; none before the first file or when nothing remains.
std::optional<QString> timeRemainingText(qint64 elapsedMs, int processed, int totalFiles);

} // namespace kv::photo_selection
