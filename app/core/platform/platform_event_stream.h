// Shared listening on a plug-in's event channel: the channel is listened to while at least one
// subscription is active, and every subscriber receives every event in order on the UI thread.
#pragma once

#include "kavisto/channels/value.h"

#include <QString>

#include <functional>

namespace kv::app {

// Ends its subscription when cancelled, moved over or destroyed.
class EventSubscription {
public:
    EventSubscription() = default;
    ~EventSubscription();
    EventSubscription(EventSubscription&& other) noexcept;
    EventSubscription& operator=(EventSubscription&& other) noexcept;
    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;

    void cancel();
    bool isActive() const { return m_id != 0; }

private:
    friend EventSubscription subscribeToPlatformEvents(const QString&, std::function<void(const Value&)>);
    EventSubscription(QString channel, quint64 id) : m_channel(std::move(channel)), m_id(id) {}

    QString m_channel;
    quint64 m_id = 0;
};

// A subscriber that throws has its error logged; the others still receive the event.
EventSubscription subscribeToPlatformEvents(const QString& channel, std::function<void(const Value&)> onEvent);

} // namespace kv::app
