// Waiting for a coroutine with a time limit. The operation is not cancelled at the limit: it
// runs on to its end and its effects stay; only the waiter stops waiting.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace kv::core {

class TimeoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

// Tells the waiter that the operation ended.
class CompletionSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

template <class T>
struct RaceState {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Stored> value;
    std::exception_ptr error;
    bool done = false;
    CompletionSignal signal;
};

template <class T>
QCoro::Task<void> runToEnd(std::shared_ptr<RaceState<T>> state, std::function<QCoro::Task<T>()> operation)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await operation();
            state->value.emplace(true);
        } else {
            state->value.emplace(co_await operation());
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    Q_EMIT state->signal.finished();
}

QCoro::Task<bool> waitForSignal(CompletionSignal* signal, std::chrono::milliseconds limit);

} // namespace detail

// Answers what `operation` answers, rethrows what it throws, or throws TimeoutError with
// `timeoutMessage` when `limit` passes first.
template <class T>
QCoro::Task<T> withTimeout(std::function<QCoro::Task<T>()> operation, std::chrono::milliseconds limit,
                           QString timeoutMessage)
{
    auto state = std::make_shared<detail::RaceState<T>>();
    detail::runToEnd<T>(state, std::move(operation)); // detached; holds `state` itself
    if (!state->done)
        co_await detail::waitForSignal(&state->signal, limit);
    if (!state->done)
        throw TimeoutError(timeoutMessage.toStdString());
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*state->value);
}

} // namespace kv::core
