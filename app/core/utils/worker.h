// Blocking work on a worker thread, awaited on the UI thread. The work's own error comes back
// as thrown (QtConcurrent would wrap any error that is not a QException).
#pragma once

#include <QCoroFuture>
#include <QUnhandledException>
#include <QtConcurrent>

#include <exception>
#include <type_traits>

namespace kv::core {

// `work` and `args` move to the worker; keep them to values. What only they hold is freed there,
// so a large value handed over with std::move ends off the UI thread.
template <class F, class... Args>
auto onWorker(F work, Args... args) -> QCoro::Task<std::invoke_result_t<F, Args...>>
{
    using T = std::invoke_result_t<F, Args...>;
    try {
        if constexpr (std::is_void_v<T>)
            co_await QtConcurrent::run(std::move(work), std::move(args)...);
        else
            co_return co_await QtConcurrent::run(std::move(work), std::move(args)...);
    } catch (const QUnhandledException& wrapped) {
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw;
    }
}

} // namespace kv::core
