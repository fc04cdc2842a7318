// Runs coroutine tasks with a bound on how many run at once, starting them in the order they
// were given. An operation (an import, a removal, a sync run) makes its own pool with the limit
// it needs and drops it when it has awaited every task. UI thread only.
//
//   TaskPool pool(DeviceInfo-sized limit);
//   QCoro::Task<QString> copied = pool.run([path] { return copyOne(path); });
//
// - run() queues the task and starts it at once when a slot is free: its synchronous part
//   runs inside run(). The others start one at a time as running tasks end, each from a queued
//   call after the ending task has completed.
// - A task's error (thrown before or after its first wait) reaches only its own result; the
//   pool goes on with the next task.
// - Nothing cancels a started task. A pool destroyed with tasks still queued fails them with
//   TaskPoolClosed, delivered from a queued call.
#pragma once

#include "core/utils/completer.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace kv::core {

class TaskPoolClosed : public std::runtime_error {
public:
    TaskPoolClosed() : std::runtime_error("The task pool was closed before the task started") {}
};

class TaskPool : public QObject {
    Q_OBJECT
public:
    // A limit below 1 counts as 1.
    explicit TaskPool(int maxConcurrent, QObject* parent = nullptr);
    ~TaskPool() override;

    int maxConcurrent() const { return m_maxConcurrent; }
    int running() const { return m_running; }
    int queued() const { return int(m_queue.size()); }

    // `task` is a callable without arguments returning QCoro::Task<T>; the answer is its
    // result or its error.
    template <class F>
    auto run(F task) -> QCoro::Task<typename std::invoke_result_t<F>::value_type>
    {
        using T = typename std::invoke_result_t<F>::value_type;
        auto completer = std::make_shared<Completer<T>>();
        m_queue.push_back(QueuedTask{
            [task = std::move(task), completer](QPointer<TaskPool> pool) mutable {
                runQueued<T>(std::function<QCoro::Task<T>()>(std::move(task)), completer, pool);
            },
            [completer](std::exception_ptr error) { completer->fail(std::move(error)); },
        });
        tryRunNext();
        return awaitResult<T>(std::move(completer));
    }

private:
    struct QueuedTask {
        std::function<void(QPointer<TaskPool>)> start;
        std::function<void(std::exception_ptr)> abandon;
    };

    template <class T>
    static QCoro::Task<T> awaitResult(std::shared_ptr<Completer<T>> completer)
    {
        co_return co_await completer->result();
    }

    // Detached: the pool may be gone when the task ends.
    template <class T>
    static QCoro::Task<void> runQueued(std::function<QCoro::Task<T>()> task, std::shared_ptr<Completer<T>> completer,
                                       QPointer<TaskPool> pool)
    {
        std::exception_ptr error;
        std::optional<typename Completer<T>::Stored> value;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task();
                value.emplace(true);
            } else {
                value.emplace(co_await task());
            }
        } catch (...) {
            error = std::current_exception();
        }
        // The slot is free before the awaiter resumes; the next task starts from a queued call.
        if (pool)
            pool->taskEnded();
        if (error)
            completer->fail(error);
        else if constexpr (std::is_void_v<T>)
            completer->complete();
        else
            completer->complete(std::move(*value));
    }

    void tryRunNext();
    void taskEnded();

    int m_maxConcurrent;
    int m_running = 0;
    std::deque<QueuedTask> m_queue;
};

} // namespace kv::core
