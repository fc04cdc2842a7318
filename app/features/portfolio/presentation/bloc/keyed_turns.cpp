/*
 * Keeps a key's waiters in a queue whose presence in the hash marks the key as held, so giving up
 * a turn either resumes the next waiter or frees the key.
 */
#include "features/portfolio/presentation/bloc/keyed_turns.h"

#include <QMetaObject>

namespace kv::portfolio {

KeyedTurns::Turn::Turn(KeyedTurns* turns, QString key)
    : m_turns(turns)
    , m_owner(turns->m_owner)
    , m_key(std::move(key))
{
}

KeyedTurns::Turn::~Turn()
{
    if (m_owner)
        m_turns->giveUp(m_key);
}

bool KeyedTurns::Wait::await_ready()
{
    if (turns->m_waiting.contains(key))
        return false;
    turns->m_waiting.insert(key, {});
    return true;
}

void KeyedTurns::Wait::await_suspend(std::coroutine_handle<> waiter)
{
    turns->m_waiting[key].push_back(waiter);
}

void KeyedTurns::giveUp(const QString& key)
{
    const auto it = m_waiting.find(key);
    if (it == m_waiting.end())
        return;
    if (it->empty()) {
        m_waiting.erase(it);
        return;
    }
    // Handed over: the key stays held.
    const std::coroutine_handle<> next = it->front();
    // Even when this empties the queue the entry remains, so a task arriving before the queued
    // resume still waits.
    it->pop_front();
    QMetaObject::invokeMethod(m_owner, [next] { next.resume(); }, Qt::QueuedConnection);
}

} // namespace kv::portfolio
