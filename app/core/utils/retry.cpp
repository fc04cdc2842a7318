/*
 * Computes the wait between two attempts and carries it out, on the policy's own sleep or on a
 * timer.
 */
#include "core/utils/retry.h"

#include <QCoroTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace kv::core {

std::chrono::milliseconds RetryPolicy::waitAfter(int attempt, double draw) const
{
    if (backoff)
        return backoff(attempt, draw);
    // With a step of 2000 ms, attempt 3 gives 6000 ms when linear and 8000 ms when doubling.
    const double steps = growth == BackoffGrowth::linear ? double(attempt) : std::exp2(double(attempt - 1));
    // Jitter only shortens: 0.5 with a draw of 0.5 takes a quarter off, so 8000 ms becomes 6000
    // ms. The clamps keep the factor between 0 and 1.
    const double share = std::clamp(jitter, 0.0, 1.0) * std::clamp(draw, 0.0, 1.0);
    return std::chrono::milliseconds(std::llround(double(backoffStep.count()) * steps * (1.0 - share)));
}

namespace detail {

QCoro::Task<void> waitBeforeRetry(const RetryPolicy& policy, int attempt)
{
    const std::chrono::milliseconds wait = policy.waitAfter(attempt, QRandomGenerator::global()->generateDouble());
    if (policy.sleep)
        return policy.sleep(wait);
    return QCoro::sleepFor(wait);
}

} // namespace detail

} // namespace kv::core
