// Runs coroutine tasks one at a time per key, in the order given; tasks of different keys run
// concurrently. Writes that read, check and write one record (an album, a project's
// distribution) go through it so two of them never interleave. A task's error reaches only its
// own result; the next task of the key still runs. UI thread only.
//
//   co_await m_albumWrites.run(albumId, [albumId, page] { return addPage(albumId, page); });
#pragma once

#include "core/utils/task_pool.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <memory>
#include <type_traits>

namespace kv::core {

class KeyedSerialQueue {
public:
    KeyedSerialQueue() = default;
    KeyedSerialQueue(const KeyedSerialQueue&) = delete;
    KeyedSerialQueue& operator=(const KeyedSerialQueue&) = delete;

    // `task` is a callable without arguments returning QCoro::Task<T>.
    template <class F>
    auto run(QString key, F task) -> QCoro::Task<typename std::invoke_result_t<F>::value_type>
    {
        using T = typename std::invoke_result_t<F>::value_type;
        std::shared_ptr<TaskPool> lane = m_lanes->value(key);
        if (!lane) {
            lane = std::make_shared<TaskPool>(1);
            m_lanes->insert(key, lane);
        }
        QCoro::Task<T> pooled = lane->run(std::move(task));
        return runInLane<T>(m_lanes, std::move(key), std::move(lane), std::move(pooled));
    }

    // Keys with a task running or waiting.
    int busyKeys() const { return int(m_lanes->size()); }

private:
    using Lanes = QHash<QString, std::shared_ptr<TaskPool>>;

    // Holds the lanes so the queue may be destroyed while tasks still run.
    template <class T>
    static QCoro::Task<T> runInLane(std::shared_ptr<Lanes> lanes, QString key, std::shared_ptr<TaskPool> lane,
                                    QCoro::Task<T> pooled)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(pooled);
                release(*lanes, key, lane);
            } else {
                T value = co_await std::move(pooled);
                release(*lanes, key, lane);
                co_return value;
            }
        } catch (...) {
            release(*lanes, key, lane);
            throw;
        }
    }

    // Drops the key's lane once nothing runs or waits in it.
    static void release(Lanes& lanes, const QString& key, const std::shared_ptr<TaskPool>& lane)
    {
        if (lane->running() == 0 && lane->queued() == 0 && lanes.value(key) == lane)
            lanes.remove(key);
    }

    std::shared_ptr<Lanes> m_lanes = std::make_shared<Lanes>();
};

} // namespace kv::core
