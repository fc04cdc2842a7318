/*
 * Maps a byte count, or an error text, to attempts, waits and time limits through functions that
 * share no state and touch no file. The limit ladders test the smallest bound first and return at
 * the first match, so the order of their tests matters.
 */
#include "features/distribution/domain/upload_limits.h"

namespace kv::distribution::upload_limits {

int attempts(int64_t bytes)
{
    return bytes > 50 * kMegabyte ? 5 : 4;
}

std::chrono::seconds baseDelay(int64_t bytes)
{
    return std::chrono::seconds(bytes > 20 * kMegabyte ? 5 : 3);
}

std::chrono::minutes attemptLimit(int64_t bytes)
{
    if (bytes <= kMegabyte)
        return std::chrono::minutes(1);
    if (bytes <= 5 * kMegabyte)
        return std::chrono::minutes(2);
    if (bytes <= 20 * kMegabyte)
        return std::chrono::minutes(5);
    if (bytes <= 50 * kMegabyte)
        return std::chrono::minutes(15);
    if (bytes <= 100 * kMegabyte)
        return std::chrono::minutes(30);
    return std::chrono::minutes(60);
}

std::chrono::milliseconds waitAfterFailure(const QString& reason, std::chrono::seconds base, int attempt)
{
    // The match is case-sensitive and this test comes first, so a reason holding both "timeout"
    // and "cancelled" gets the long wait: base 3 s after attempt 2 gives 3 × 2 × 2 = 12 s, not 2
    // s.
    if (reason.contains(QLatin1String("stuck")) || reason.contains(QLatin1String("timeout")))
        return base * attempt * 2;
    if (reason.contains(QLatin1String("cancelled")) || reason.contains(QLatin1String("backgrounding")))
        return std::chrono::seconds(2);
    return base * attempt;
}

std::chrono::minutes photoStoreLimit(int64_t bytes)
{
    if (bytes <= 5 * kMegabyte)
        return std::chrono::minutes(5);
    if (bytes <= 20 * kMegabyte)
        return std::chrono::minutes(15);
    if (bytes <= 50 * kMegabyte)
        return std::chrono::minutes(30);
    if (bytes <= 100 * kMegabyte)
        return std::chrono::minutes(45);
    return std::chrono::minutes(60);
}

std::optional<std::chrono::seconds> faceRecognitionLimit(int64_t sourceBytes)
{
    // Inclusive, unlike the other bounds here: exactly 20 MB gives nullopt, while exactly 10 MB
    // still gets 30 s.
    if (sourceBytes >= 20 * kMegabyte)
        return std::nullopt;
    return std::chrono::seconds(sourceBytes > 10 * kMegabyte ? 60 : 30);
}

} // namespace kv::distribution::upload_limits
