// Blocking work on a worker thread, awaited on the UI thread. The work's own error comes back
// as thrown (QtConcurrent would wrap any error that is not a QException).
#pragma once

#include <QCoroFuture>
#include <QThreadPool>
#include <QUnhandledException>
#include <QtConcurrent>

#include <exception>
#include <type_traits>

namespace kv::core {

// `work` and `args` move to the worker; keep them to values. What only they hold is freed there,
// so a large value handed over with std::move ends off the UI thread. Runs on `pool`: long jobs
// belong on a pool of their own, since Qt itself splits short jobs (image conversions while
// painting) over the global pool and the UI thread waits for those.
template <class F, class... Args>
auto onWorkerIn(QThreadPool* pool, F work, Args... args) -> QCoro::Task<std::invoke_result_t<F, Args...>>
{
    using T = std::invoke_result_t<F, Args...>;
    try {
        QFuture<T> future = QtConcurrent::run(pool, std::move(work), std::move(args)...);
        co_await QFuture<void>(future);
        // Taken out of the future, not copied: the watcher that awaited it is deleted later, on
        // the UI thread, and its copy of a large result would be the last one and be freed there.
        if constexpr (!std::is_void_v<T>)
            co_return future.takeResult();
    } catch (const QUnhandledException& wrapped) {
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw;
    }
}

// The same on the global pool, for short jobs.
template <class F, class... Args>
auto onWorker(F work, Args... args) -> QCoro::Task<std::invoke_result_t<F, Args...>>
{
    return onWorkerIn(QThreadPool::globalInstance(), std::move(work), std::move(args)...);
}

} // namespace kv::core
