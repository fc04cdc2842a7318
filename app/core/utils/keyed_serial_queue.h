// Runs coroutine tasks one at a time per key, in the order given; tasks of different keys run
// concurrently. Writes that read, check and write one record (an album, a project's
// distribution) and a container's requests that change one record go through it so two of
// them never interleave. A task's error reaches only its own result; the next task of the key
// still runs. UI thread only.
//
//   co_await m_albumWrites.run(albumId, [albumId, page] { return addPage(albumId, page); });
//
// - On an idle key the task starts inside run(): its synchronous part runs there.
// - The next task of a key starts from a queued call once the one before has completed, so
//   whoever awaited that one has finished what it does on its way out first (a container's
//   outcome state goes out before the next request's progress state).
// - Tasks outlive the queue. What becomes of those still waiting for their turn when it is
//   destroyed is the queue's WhenDestroyed.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <coroutine>
#include <deque>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace kv::core {

// The outcome of a task that was still waiting for its turn when its queue went with its owner.
class KeyedQueueOwnerGone : public std::runtime_error {
public:
    KeyedQueueOwnerGone() : std::runtime_error("The queue's owner went before the task's turn came") {}
};

class KeyedSerialQueue {
public:
    enum class WhenDestroyed {
        // Waiting tasks still run in turn: writes that must land although their store went.
        runWaitingTasks,
        // Waiting tasks never start; each ends with KeyedQueueOwnerGone, delivered from a queued
        // call. For a queue that is a member of the object its tasks work on.
        dropWaitingTasks,
    };

    explicit KeyedSerialQueue(WhenDestroyed whenDestroyed = WhenDestroyed::runWaitingTasks);
    ~KeyedSerialQueue();
    KeyedSerialQueue(const KeyedSerialQueue&) = delete;
    KeyedSerialQueue& operator=(const KeyedSerialQueue&) = delete;

    // `task` is a callable without arguments returning QCoro::Task<T>; it is called when every
    // earlier task of `key` has completed.
    template <class F>
    auto run(QString key, F task) -> QCoro::Task<typename std::invoke_result_t<F>::value_type>
    {
        using T = typename std::invoke_result_t<F>::value_type;
        return inTurn<T>(m_lanes, std::move(key), std::move(task));
    }

    // Keys with a task running or waiting.
    int busyKeys() const { return int(m_lanes->held.size()); }

private:
    // Shared with every task that runs or waits, so they may outlive the queue.
    struct Lanes {
        // A key is present while its turn is held; its waiters in order.
        QHash<QString, std::deque<std::coroutine_handle<>>> held;
        bool ownerGone = false;
    };

    struct Wait {
        Lanes& lanes;
        const QString& key;
        bool await_ready() const;
        void await_suspend(std::coroutine_handle<> waiter) const;
        void await_resume() const;
    };

    // The key's turn while it lives; at its end the next waiter of the key gets it.
    class Turn {
    public:
        Turn(Lanes& lanes, const QString& key) : m_lanes(lanes), m_key(key) {}
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn() { handOn(m_lanes, m_key); }

    private:
        Lanes& m_lanes;
        const QString& m_key;
    };

    template <class T, class F>
    static QCoro::Task<T> inTurn(std::shared_ptr<Lanes> lanes, QString key, F task)
    {
        co_await Wait{*lanes, key};
        const Turn turn(*lanes, key);
        if constexpr (std::is_void_v<T>)
            co_await task();
        else
            co_return co_await task();
    }

    static void handOn(Lanes& lanes, const QString& key);

    WhenDestroyed m_whenDestroyed;
    std::shared_ptr<Lanes> m_lanes = std::make_shared<Lanes>();
};

} // namespace kv::core
