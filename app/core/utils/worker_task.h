// Runs a blocking function on the worker thread pool and awaits it on the UI thread. What the
// function throws comes back as it was thrown (QtConcurrent alone would wrap it into a
// QUnhandledException that no longer tells what went wrong).
#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace kv::core {

template <class F>
auto runOnWorker(F function) -> QCoro::Task<std::invoke_result_t<F>>
{
    using T = std::invoke_result_t<F>;
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };
    Outcome outcome = co_await QtConcurrent::run([function = std::move(function)]() mutable {
        Outcome result;
        try {
            result.value.emplace(function());
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    });
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

} // namespace kv::core
