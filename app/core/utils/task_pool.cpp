/*
 * Starts waiting tasks first in, first out while fewer than the limit run: run() fills the queue,
 * tryRunNext() takes one task from its front, and taskEnded() frees the slot and queues the next
 * attempt.
 */
#include "core/utils/task_pool.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

namespace kv::core {

TaskPool::TaskPool(int maxConcurrent, QObject* parent)
    : QObject(parent)
    , m_maxConcurrent(std::max(1, maxConcurrent))
{
}

TaskPool::~TaskPool()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return; // the program is ending: nothing awaits any more
    for (QueuedTask& queued : m_queue) {
        // Later, so no awaiter resumes inside this destructor.
        QMetaObject::invokeMethod(
            application,
            [abandon = std::move(queued.abandon)] { abandon(std::make_exception_ptr(TaskPoolClosed())); },
            Qt::QueuedConnection);
    }
}

void TaskPool::tryRunNext()
{
    if (m_queue.empty() || m_running >= m_maxConcurrent)
        return;
    QueuedTask next = std::move(m_queue.front());
    m_queue.pop_front();
    // Counted before start(), because a task that never suspends reaches taskEnded() inside that
    // call.
    ++m_running;
    next.start(QPointer<TaskPool>(this));
}

void TaskPool::taskEnded()
{
    --m_running;
    QMetaObject::invokeMethod(this, &TaskPool::tryRunNext, Qt::QueuedConnection);
}

} // namespace kv::core
