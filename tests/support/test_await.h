// Runs the event loop until a coroutine finishes, then returns its value or rethrows its error.
// A coroutine that has not finished within the time limit fails the test with AwaitTimedOut,
// which names the call site, instead of hanging the test program.
#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace kv::test {

// Longer than any one step of a test needs, even in the sanitizer build.
inline constexpr std::chrono::milliseconds kAwaitLimit{60000};

class AwaitTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

// Outlives a timed-out await, so a coroutine that finishes later writes to live memory.
template <class T>
struct AwaitState {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;
};

template <class T>
QCoro::Task<> runToEnd(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            state->value.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

inline std::string describe(const std::source_location& where, std::chrono::milliseconds limit)
{
    return "kv::test::await: the task awaited at " + std::string(where.file_name()) + ":" +
           std::to_string(where.line()) + " (in " + where.function_name() + ") did not finish within " +
           std::to_string(limit.count()) + " ms";
}

} // namespace detail

template <class T>
T await(QCoro::Task<T> task, std::chrono::milliseconds limit = kAwaitLimit,
        std::source_location where = std::source_location::current())
{
    auto state = std::make_shared<detail::AwaitState<T>>();
    // Detached once this returns; it finishes (or stays parked) on its own.
    auto runner = detail::runToEnd(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        QTimer limiter;
        limiter.setSingleShot(true);
        QObject::connect(&limiter, &QTimer::timeout, &loop, &QEventLoop::quit);
        limiter.start(limit);
        state->loop = &loop;
        loop.exec();
        state->loop = nullptr;
        if (!state->done)
            throw AwaitTimedOut(detail::describe(where, limit));
    }
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

} // namespace kv::test
