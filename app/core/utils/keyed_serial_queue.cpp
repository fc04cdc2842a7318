#include "core/utils/keyed_serial_queue.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kv::core {
namespace {

// Later, from the event loop: never inside the call that frees the turn or destroys the queue.
void resumeLater(std::coroutine_handle<> waiter)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

} // namespace

KeyedSerialQueue::KeyedSerialQueue(WhenDestroyed whenDestroyed)
    : m_whenDestroyed(whenDestroyed)
{
}

KeyedSerialQueue::~KeyedSerialQueue()
{
    if (m_whenDestroyed != WhenDestroyed::dropWaitingTasks)
        return;
    m_lanes->ownerGone = true;
    if (!QCoreApplication::instance())
        return; // the program is ending: nothing awaits any more
    for (std::deque<std::coroutine_handle<>>& waiters : m_lanes->held) {
        for (const std::coroutine_handle<> waiter : waiters)
            resumeLater(waiter);
        waiters.clear();
    }
}

bool KeyedSerialQueue::Wait::await_ready() const
{
    if (lanes.held.contains(key))
        return false;
    lanes.held.insert(key, {});
    return true;
}

void KeyedSerialQueue::Wait::await_suspend(std::coroutine_handle<> waiter) const
{
    lanes.held[key].push_back(waiter);
}

void KeyedSerialQueue::Wait::await_resume() const
{
    if (lanes.ownerGone)
        throw KeyedQueueOwnerGone();
}

void KeyedSerialQueue::handOn(Lanes& lanes, const QString& key)
{
    const auto it = lanes.held.find(key);
    if (it == lanes.held.end())
        return;
    if (it->empty()) {
        lanes.held.erase(it);
        return;
    }
    // Handed over: the key stays held.
    const std::coroutine_handle<> next = it->front();
    it->pop_front();
    resumeLater(next);
}

} // namespace kv::core
