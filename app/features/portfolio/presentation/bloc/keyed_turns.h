// Runs coroutine tasks one at a time per key, in the order given; tasks of different keys run
// concurrently. The next task of a key starts from a queued call once the one before has
// completed, so whoever awaited that one has finished what it does on its way out first.
//
//   co_await m_writes.run(portfolioId, [this, event] { return store(event); });
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <coroutine>
#include <deque>
#include <functional>
#include <type_traits>

namespace kv::portfolio {

class KeyedTurns {
public:
    // Turns are handed on through `owner`'s event queue; tasks still waiting when it goes are
    // never started.
    explicit KeyedTurns(QObject* owner) : m_owner(owner) {}
    KeyedTurns(const KeyedTurns&) = delete;
    KeyedTurns& operator=(const KeyedTurns&) = delete;

    // `task` is a callable without arguments returning QCoro::Task<T>; it is called when every
    // earlier task of `key` has completed.
    template <class F>
    auto run(QString key, F task) -> QCoro::Task<typename std::invoke_result_t<F>::value_type>
    {
        using T = typename std::invoke_result_t<F>::value_type;
        return inTurn<T>(this, std::move(key), std::function<QCoro::Task<T>()>(std::move(task)));
    }

private:
    // The key's turn while it lives; at its end the next waiter of the key gets it.
    class Turn {
    public:
        Turn(KeyedTurns* turns, QString key);
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn();

    private:
        KeyedTurns* m_turns;
        QPointer<QObject> m_owner; // the turns live exactly as long
        QString m_key;
    };

    struct Wait {
        KeyedTurns* turns;
        QString key;
        bool await_ready();
        void await_suspend(std::coroutine_handle<> waiter);
        void await_resume() const noexcept {}
    };

    template <class T>
    static QCoro::Task<T> inTurn(KeyedTurns* turns, QString key, std::function<QCoro::Task<T>()> task)
    {
        co_await Wait{turns, key};
        const Turn turn(turns, key);
        if constexpr (std::is_void_v<T>)
            co_await task();
        else
            co_return co_await task();
    }

    void giveUp(const QString& key);

    QObject* m_owner;
    // A key is present while its turn is held; its waiters in order.
    QHash<QString, std::deque<std::coroutine_handle<>>> m_waiting;
};

} // namespace kv::portfolio
