// Retrying an operation that may fail: the one loop behind the retries of the accounts, projects
// and portfolios containers (up to three attempts with a time limit each) and of the document
// database's transactions (up to five, on a conflict only, with a random growing wait).
#pragma once

#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/utils/timeout.h"

#include <chrono>
#include <exception>
#include <functional>

namespace kv::core {

enum class BackoffGrowth {
    linear,   // the wait after attempt n is n steps
    doubling, // the wait after attempt n is 2^(n-1) steps
};

struct RetryPolicy {
    int attempts = 3;
    // The time limit of each attempt (executeWithTimeoutAndRetry).
    std::chrono::milliseconds attemptLimit{30000};
    std::chrono::milliseconds backoffStep{2000};
    BackoffGrowth growth = BackoffGrowth::linear;
    // The random share of each wait: a wait w becomes one drawn evenly from [(1 - jitter) w, w],
    // so callers that failed together do not come back together. 0 to 1.
    double jitter = 0;
    // Where the waits happen; empty: on a timer.
    Sleep sleep;
    // When set, gives the wait after attempt n for a draw in [0, 1) in place of the step,
    // growth and jitter above.
    std::function<std::chrono::milliseconds(int attempt, double draw)> backoff;
    // When set, an error it answers yes to passes on at once, whatever attempts are left.
    std::function<bool(const std::exception_ptr&)> isFinal;

    // The wait after attempt n (from 1); `draw` in [0, 1) picks it within the random share.
    std::chrono::milliseconds waitAfter(int attempt, double draw) const;
};

namespace detail {

// policy.waitAfter(attempt, a random draw), on policy.sleep.
QCoro::Task<void> waitBeforeRetry(const RetryPolicy& policy, int attempt);

} // namespace detail

// Runs `attempt` until it answers, then hands the answer back. A thrown error is shown to
// `retryable` with its attempt number (the last attempt's too); it passes on when `retryable`
// refuses it, when policy.isFinal accepts it or when the attempts are used up, otherwise the
// next attempt follows the wait.
template <class T>
QCoro::Task<T> retrying(std::function<QCoro::Task<T>()> attempt, RetryPolicy policy,
                        std::function<bool(const std::exception_ptr&, int attempt)> retryable)
{
    for (int n = 1;; ++n) {
        std::exception_ptr error;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await attempt();
                co_return;
            } else {
                co_return co_await attempt();
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (!retryable(error, n) || n >= policy.attempts || (policy.isFinal && policy.isFinal(error)))
            std::rethrow_exception(error);
        co_await detail::waitBeforeRetry(policy, n);
    }
}

// Only a thrown error or the time limit fails an attempt; any answer, a failure value included,
// is handed back at once. Logs "<name> failed (attempt n/3): <error>" for each failed attempt and
// rethrows the error of the last one. An attempt past its limit is not cancelled and may still finish.
template <class T>
QCoro::Task<T> executeWithTimeoutAndRetry(std::function<QCoro::Task<T>()> operation, QString operationName,
                                          RetryPolicy policy = {})
{
    const QString timeoutMessage = operationName + QStringLiteral(" timed out");
    const std::chrono::milliseconds limit = policy.attemptLimit;
    const int attempts = policy.attempts;
    return retrying<T>(
        [operation = std::move(operation), limit, timeoutMessage, sleep = policy.sleep] {
            return withTimeout<T>(operation, limit, timeoutMessage, sleep);
        },
        std::move(policy),
        [operationName = std::move(operationName), attempts](const std::exception_ptr& error, int attempt) {
            qCWarning(lcApp).noquote() << operationName + QStringLiteral(" failed (attempt %1/%2): ").arg(attempt).arg(attempts)
                                        + errorText(error);
            return true;
        });
}

} // namespace kv::core
