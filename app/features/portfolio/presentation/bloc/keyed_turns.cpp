#include "features/portfolio/presentation/bloc/keyed_turns.h"

#include <QMetaObject>

#include <utility>

namespace kv::portfolio {

KeyedTurns::Turn::Turn(KeyedTurns* turns, QString key)
    : m_turns(turns)
    , m_owner(turns->m_owner)
    , m_key(std::move(key))
{
}

KeyedTurns::Turn::Turn(Turn&& other) noexcept
    : m_turns(std::exchange(other.m_turns, nullptr))
    , m_owner(std::move(other.m_owner))
    , m_key(std::move(other.m_key))
{
}

KeyedTurns::Turn::~Turn()
{
    if (m_turns && m_owner)
        m_turns->giveUp(m_key);
}

bool KeyedTurns::Wait::await_ready()
{
    if (turns->m_queues.contains(key))
        return false;
    turns->m_queues.insert(key, Queue{});
    return true;
}

void KeyedTurns::Wait::await_suspend(std::coroutine_handle<> waiter)
{
    turns->m_queues[key].waiting.push_back(waiter);
}

QCoro::Task<KeyedTurns::Turn> KeyedTurns::take(QString key)
{
    co_await Wait{this, key};
    co_return Turn(this, std::move(key));
}

void KeyedTurns::giveUp(const QString& key)
{
    const auto it = m_queues.find(key);
    if (it == m_queues.end())
        return;
    if (it->waiting.empty()) {
        m_queues.erase(it);
        return;
    }
    // Handed over: the key stays held.
    const std::coroutine_handle<> next = it->waiting.front();
    it->waiting.pop_front();
    QMetaObject::invokeMethod(m_owner, [next] { next.resume(); }, Qt::QueuedConnection);
}

} // namespace kv::portfolio
