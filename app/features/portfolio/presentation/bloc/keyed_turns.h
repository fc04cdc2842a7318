// Puts operations that share a key one after another: each takes the key's turn and holds it
// until it is done; the next waiter of that key gets the turn on a later pass of the event
// loop, after the holder has finished what it does on its way out.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <coroutine>
#include <deque>

namespace kv::portfolio {

class KeyedTurns {
public:
    // Turns are handed on through `owner`'s event queue; waiters left when it goes are dropped.
    explicit KeyedTurns(QObject* owner) : m_owner(owner) {}
    KeyedTurns(const KeyedTurns&) = delete;
    KeyedTurns& operator=(const KeyedTurns&) = delete;

    // A held turn; giving it up (by its end) hands it to the next waiter.
    class Turn {
    public:
        Turn(Turn&& other) noexcept;
        Turn& operator=(Turn&&) = delete;
        ~Turn();

    private:
        friend class KeyedTurns;
        Turn(KeyedTurns* turns, QString key);

        KeyedTurns* m_turns;
        QPointer<QObject> m_owner; // the turns live exactly as long
        QString m_key;
    };

    // Returns once every earlier taker of `key` has given its turn up.
    QCoro::Task<Turn> take(QString key);

private:
    struct Queue {
        std::deque<std::coroutine_handle<>> waiting;
    };
    struct Wait {
        KeyedTurns* turns;
        QString key;
        bool await_ready();
        void await_suspend(std::coroutine_handle<> waiter);
        void await_resume() const noexcept {}
    };

    void giveUp(const QString& key);

    QObject* m_owner;
    // A key is present while its turn is held.
    QHash<QString, Queue> m_queues;
};

} // namespace kv::portfolio
