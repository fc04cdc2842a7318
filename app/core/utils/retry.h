// The retry routine of the accounts, projects and portfolios containers: up to three attempts
// with a time limit each. Only a thrown error or the time limit fails an attempt; any answer,
// a failure value included, is handed back at once.
#pragma once

#include "core/errors/error_text.h"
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
            if constexpr (std::is_void_v<T>) {
                co_await withTimeout<T>(operation, policy.attemptLimit, timeoutMessage);
                co_return;
            } else {
                co_return co_await withTimeout<T>(operation, policy.attemptLimit, timeoutMessage);
            }
        } catch (...) {
            error = std::current_exception();
        }
        qWarning().noquote() << operationName + QStringLiteral(" failed (attempt %1/%2): ").arg(attempt).arg(policy.attempts)
                                    + errorText(error);
        if (attempt >= policy.attempts)
            std::rethrow_exception(error);
        co_await QCoro::sleepFor(policy.backoffStep * attempt);
    }
}

} // namespace kv::core
