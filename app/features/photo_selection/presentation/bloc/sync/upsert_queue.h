// Saves synced nodes into their project's document in batches: a full batch at once, a lone
// entry 600 ms after the first entry of a quiet queue. One flush writes at a time, one
// project per write, first-queued project first. A batch whose write fails is tried again after
// a wait; if it still fails it is handed to batchFailed, so that its files are not taken for synced.
#pragma once

#include "core/bloc/bloc.h"
#include "core/errors/result.h"
#include "core/utils/timeout.h"
#include "features/photo_selection/data/models/remote_object_model.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <deque>
#include <functional>

namespace kv::photo_selection {

class UpsertQueue : public QObject {
    Q_OBJECT
public:
    using Write = std::function<QCoro::Task<core::Result<bool>>(QString projectId, RemoteObjectList nodes)>;
    using BatchSize = std::function<QCoro::Task<int>()>;

    static constexpr std::chrono::milliseconds kQuietDelay{600};
    static constexpr std::chrono::milliseconds kWriteLimit{45000};

    // `sleep` runs the 600 ms delay, the write limit and the waits between tries; empty: real timers.
    UpsertQueue(Write write, BatchSize batchSize, core::Sleep sleep = {}, QObject* parent = nullptr);

    void enqueue(QString projectId, RemoteObjectEntity node);
    // Writes everything queued, also what is queued meanwhile. When a flush already runs, waits
    // for its end instead: that flush writes the entries this call was meant for.
    QCoro::Task<void> flush();

    int pending() const { return int(m_queue.size()); }
    bool isFlushing() const { return m_flushing; }
    bool isTimerSet() const { return m_timerSet; }

Q_SIGNALS:
    // The nodes were not saved after every try.
    void batchFailed(const QString& projectId, const kv::photo_selection::RemoteObjectList& nodes,
                     const QString& message);
    // A flush has ended.
    void flushed();

private:
    struct Item {
        QString projectId;
        RemoteObjectEntity node;
    };

    QCoro::Task<void> arrangeFlush();
    QCoro::Task<void> flushAfterQuietDelay();
    void cancelTimer();
    RemoteObjectList takeBatch(int size);
    QCoro::Task<void> writeBatch(QString projectId, RemoteObjectList nodes);

    Write m_write;
    BatchSize m_batchSize;
    core::Sleep m_sleep;
    std::deque<Item> m_queue;
    bool m_flushing = false;
    bool m_timerSet = false;
    core::Generation m_timer; // the timer in force; a timer whose number has moved on does nothing
};

} // namespace kv::photo_selection
