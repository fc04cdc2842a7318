/*
 * Gathers nodes in one queue and writes them out in batches. Each enqueue either asks for a flush,
 * when enough nodes wait, or makes sure the quiet timer runs. A flush empties the queue batch by
 * batch, retries each write, and reports lost batches by signal. Since the coroutines can outlive
 * the queue object, they check a guard after a wait before they touch its members.
 */
#include "features/photo_selection/presentation/bloc/sync/upsert_queue.h"

#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "features/photo_selection/presentation/bloc/sync/sync_limits.h"

#include <QCoroSignal>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace kv::photo_selection {

namespace {

// One try of a write: a failure answer counts as an error, so that it is tried again.
QCoro::Task<bool> writeOrThrow(UpsertQueue::Write write, QString projectId, RemoteObjectList nodes)
{
    const core::Result<bool> result = co_await write(std::move(projectId), std::move(nodes));
    if (result.isFailure())
        throw std::runtime_error(result.failure()->message().toStdString());
    co_return true;
}

} // namespace

UpsertQueue::UpsertQueue(Write write, BatchSize batchSize, core::Sleep sleep, QObject* parent)
    : QObject(parent)
    , m_write(std::move(write))
    , m_batchSize(std::move(batchSize))
    , m_sleep(std::move(sleep))
{
}

void UpsertQueue::enqueue(QString projectId, RemoteObjectEntity node)
{
    m_queue.push_back({std::move(projectId), std::move(node)});
    qCDebug(lcSync).noquote() << QStringLiteral("Upsert queue: %1 waiting").arg(m_queue.size());
    arrangeFlush(); // runs on by itself; guarded against this queue going away
}

QCoro::Task<void> UpsertQueue::arrangeFlush()
{
    const core::AsyncGuard guard(this);
    const int size = co_await m_batchSize();
    if (!guard.stillCurrent())
        co_return;
    // The count covers all projects, while a batch holds one project's nodes, so a flush started
    // here may write several smaller batches.
    if (int(m_queue.size()) >= size) {
        // After the work in progress, as a full batch should not wait for the timer.
        QTimer::singleShot(0, this, [this] { flush(); });
    } else if (!m_timerSet) {
        // Later entries do not restart the delay: nodes queued at 0 ms and 500 ms both go out at
        // 600 ms.
        m_timerSet = true;
        flushAfterQuietDelay();
    }
}

QCoro::Task<void> UpsertQueue::flushAfterQuietDelay()
{
    // Taking a new number makes this the timer in force; cancelTimer moves the number on, and the
    // sleeper then wakes to do nothing.
    const core::AsyncGuard timer(this, m_timer.advanced());
    co_await core::sleepOn(m_sleep, kQuietDelay);
    if (!timer.stillCurrent())
        co_return;
    m_timerSet = false;
    co_await flush();
}

void UpsertQueue::cancelTimer()
{
    m_timer.advance();
    m_timerSet = false;
}

QCoro::Task<void> UpsertQueue::flush()
{
    const core::AsyncGuard guard(this);
    if (m_flushing) {
        co_await qCoro(this, &UpsertQueue::flushed);
        co_return;
    }
    if (m_queue.empty())
        co_return;
    // Set before the first wait below, so that a second call sees it and cannot start a parallel
    // flush.
    m_flushing = true;
    qCDebug(lcSync).noquote() << QStringLiteral("Flushing %1 upserts").arg(m_queue.size());
    // An error is kept until the flag is cleared and flushed() is sent; thrown earlier, it would
    // leave waiting callers hanging and block later flushes.
    std::exception_ptr unexpected;
    try {
        // A size of zero or less would make takeBatch return nothing, and the loop would never
        // end.
        const int size = std::max(1, co_await m_batchSize());
        if (!guard.stillCurrent())
            co_return;
        while (!m_queue.empty()) {
            const QString projectId = m_queue.front().projectId;
            co_await writeBatch(projectId, takeBatch(size));
            if (!guard.stillCurrent())
                co_return;
        }
    } catch (...) {
        unexpected = std::current_exception();
    }
    if (!guard.stillCurrent())
        co_return;
    cancelTimer();
    qCDebug(lcSync).noquote() << QStringLiteral("✅ flush complete");
    m_flushing = false;
    Q_EMIT flushed();
    if (unexpected)
        std::rethrow_exception(unexpected);
}

// Needs a queue that is not empty. From A1, B1, A2 with size 4 it takes A1 and A2 and leaves B1 in
// place for the next batch.
RemoteObjectList UpsertQueue::takeBatch(int size)
{
    const QString projectId = m_queue.front().projectId;
    RemoteObjectList batch;
    for (auto it = m_queue.begin(); it != m_queue.end() && batch.size() < size;) {
        if (it->projectId != projectId) {
            ++it;
            continue;
        }
        batch.push_back(std::move(it->node));
        it = m_queue.erase(it);
    }
    return batch;
}

// A write that fails for good ends in a signal and not in an exception, so the flush goes on with
// the next batch.
QCoro::Task<void> UpsertQueue::writeBatch(QString projectId, RemoteObjectList nodes)
{
    const core::AsyncGuard guard(this);
    QString failure;
    try {
        co_await retryOperation<bool>([write = m_write, projectId, nodes] { return writeOrThrow(write, projectId, nodes); },
                                      QStringLiteral("Firestore upsert batch"), kWriteLimit, m_sleep);
    } catch (...) {
        failure = core::errorText(std::current_exception());
    }
    if (failure.isEmpty() || !guard.stillCurrent())
        co_return;
    qCWarning(lcSync).noquote() << QStringLiteral("Saving %1 synced files of project %2 failed: %3")
                                .arg(nodes.size())
                                .arg(projectId, failure);
    Q_EMIT batchFailed(projectId, nodes, failure);
}

} // namespace kv::photo_selection
