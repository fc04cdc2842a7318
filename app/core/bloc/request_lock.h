// Keeps a form's action locked from the click that sends its request until the container has
// finished it, so quick repeated clicks send one request.
//
// A container starts an event's handler on the next turn of the event loop, and the handler sets
// its running state (or refuses the request at once) before it first waits. The lock is held
// from the send until that turn has passed; from then on the container's state tells whether
// the request still runs.
//
//   m_lock = std::make_unique<core::RequestLock<AuthenticationBloc>>(
//       bloc, this, [](const AuthenticationState& s) { return std::holds_alternative<LoggingIn>(s); },
//       [this](bool busy) { m_signIn->setBusy(busy); m_signIn->setEnabled(!busy); });
//   ...
//   m_lock->send(LoginEvent{...}); // does nothing while busy
#pragma once

#include "core/bloc/bloc_provider.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

namespace kv::core {

template <class B>
class RequestLock {
public:
    using State = typename B::State;
    using Event = typename B::Event;

    // `owner` holds the lock (and outlives it); `running` tells the container's states in which
    // the request runs; `show` is called with whether the action is busy, now and on each change.
    RequestLock(B& bloc, QObject* owner, std::function<bool(const State&)> running, std::function<void(bool)> show)
        : m_bloc(&bloc), m_owner(owner), m_running(std::move(running)), m_show(std::move(show))
    {
        blocBuilder(bloc, owner, [this](const State&) { refresh(); });
    }
    RequestLock(const RequestLock&) = delete;
    RequestLock& operator=(const RequestLock&) = delete;

    bool isBusy() const { return m_sending || (m_bloc && m_running(m_bloc->state())); }

    // Sends the event unless a request is under way; answers whether it was sent.
    bool send(Event event)
    {
        if (!m_bloc || isBusy())
            return false;
        m_sending = true;
        m_bloc->add(std::move(event));
        // Queued behind the event, so it runs once the handler has set the container's state.
        QMetaObject::invokeMethod(
            m_owner,
            [this] {
                m_sending = false;
                refresh();
            },
            Qt::QueuedConnection);
        refresh();
        return true;
    }

private:
    void refresh() { m_show(isBusy()); }

    QPointer<B> m_bloc;
    QObject* m_owner;
    std::function<bool(const State&)> m_running;
    std::function<void(bool)> m_show;
    bool m_sending = false;
};

} // namespace kv::core
