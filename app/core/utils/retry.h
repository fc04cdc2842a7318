// The retry routine of the accounts, projects and portfolios containers: up to three attempts
// with a time limit each. Only a thrown error or the time limit fails an attempt; any answer,
// a failure value included, is handed back at once.
#pragma once

#include "core/utils/timeout.h"

#include <QCoroTimer>
#include <QDebug>

#include <chrono>
#include <functional>

namespace kv::core {

struct RetryPolicy {
    int attempts = 3;
    std::chrono::milliseconds attemptLimit{30000};
    // The wait after attempt n is n times this.
    std::chrono::milliseconds backoffStep{2000};
};

QString describeError(const std::exception_ptr& error);

// Logs "<name> failed (attempt n/3): <error>" for each failed attempt and rethrows the error of
// the last one. An attempt past its limit is not cancelled and may still finish.
template <class T>
QCoro::Task<T> executeWithTimeoutAndRetry(std::function<QCoro::Task<T>()> operation, QString operationName,
                                          RetryPolicy policy = {})
{
    const QString timeoutMessage = operationName + QStringLiteral(" timed out");
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr error;
        try {
            // Named tasks, not temporaries inside co_await: GCC 12 mishandles the latter.
            auto pending = withTimeout<T>(operation, policy.attemptLimit, timeoutMessage);
            if constexpr (std::is_void_v<T>) {
                co_await std::move(pending);
                co_return;
            } else {
                T result = co_await std::move(pending);
                co_return result;
            }
        } catch (...) {
            error = std::current_exception();
        }
        qWarning().noquote() << operationName + QStringLiteral(" failed (attempt %1/%2): ").arg(attempt).arg(policy.attempts)
                                    + describeError(error);
        if (attempt >= policy.attempts)
            std::rethrow_exception(error);
        auto pause = QCoro::sleepFor(policy.backoffStep * attempt);
        co_await std::move(pause);
    }
}

} // namespace kv::core
