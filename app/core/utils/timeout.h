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

// Waits for a while. Empty: on a real timer. Tests give one on a virtual clock, so that time
// limits and back-off waits pass without really waiting.
using Sleep = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

// Waits `wait` on `sleep`, or on a real timer when it is empty.
QCoro::Task<void> sleepOn(const Sleep& sleep, std::chrono::milliseconds wait);

namespace detail {

// Tells the waiter that the operation ended, or that its time is up.
class CompletionSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

struct RaceBase {
    bool done = false;
    bool timeUp = false;
    CompletionSignal signal;
};

template <class T>
struct RaceState : RaceBase {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Stored> value;
    std::exception_ptr error;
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

// Returns when the race is done or `limit` has passed on `sleep`, whichever comes first.
QCoro::Task<void> waitForEnd(std::shared_ptr<RaceBase> race, std::chrono::milliseconds limit, const Sleep& sleep);

} // namespace detail

// Answers what `operation` answers, rethrows what it throws, or throws TimeoutError with
// `timeoutMessage` when `limit` passes first (measured on `sleep`).
template <class T>
QCoro::Task<T> withTimeout(std::function<QCoro::Task<T>()> operation, std::chrono::milliseconds limit,
                           QString timeoutMessage, Sleep sleep = {})
{
    auto state = std::make_shared<detail::RaceState<T>>();
    detail::runToEnd<T>(state, std::move(operation)); // detached; holds `state` itself
    if (!state->done)
        co_await detail::waitForEnd(state, limit, sleep);
    if (!state->done)
        throw TimeoutError(timeoutMessage.toStdString());
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*state->value);
}

} // namespace kv::core
