// The result of work handed to someone else (a task queued in a pool, a write waiting its
// turn): the runner completes it, the coroutine that handed the work over awaits it. UI thread.
#pragma once

#include <QCoroTask>
#include <QObject>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace kv::core {

namespace detail {

class CompleterSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void completed();
};

QCoro::Task<void> waitForCompletion(CompleterSignal* signal);

} // namespace detail

// Complete it once, with a value or an error. Awaiters resume inside complete()/fail(), so
// the runner finishes its own bookkeeping first. Keep it alive while awaiting (shared_ptr).
template <class T>
class Completer {
public:
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;

    bool isCompleted() const { return m_completed; }

    template <class... Value>
    void complete(Value&&... value)
    {
        if constexpr (std::is_void_v<T>)
            m_value.emplace(true);
        else
            m_value.emplace(std::forward<Value>(value)...);
        finish();
    }

    void fail(std::exception_ptr error)
    {
        m_error = std::move(error);
        finish();
    }

    // The value, or the error rethrown; waits until there is one. Await it once: the value
    // is moved out.
    QCoro::Task<T> result()
    {
        if (!m_completed)
            co_await detail::waitForCompletion(&m_signal);
        if (m_error)
            std::rethrow_exception(m_error);
        if constexpr (!std::is_void_v<T>)
            co_return std::move(*m_value);
    }

private:
    void finish()
    {
        m_completed = true;
        Q_EMIT m_signal.completed();
    }

    std::optional<Stored> m_value;
    std::exception_ptr m_error;
    bool m_completed = false;
    detail::CompleterSignal m_signal;
};

} // namespace kv::core
