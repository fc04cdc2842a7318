/*
 * Shares one listening on each plug-in event channel among all of its subscribers. A map from
 * channel name to stream holds the subscribers and whether the channel is being listened to;
 * subscribing, delivery and cancelling all work on that map. The first subscriber starts the
 * listening, each event then goes to the subscribers in the order they joined, and the cancel that
 * removes the last one drops the stream and ends the listening.
 */
#include "core/platform/platform_event_stream.h"

#include "core/logging/log_categories.h"
#include "core/platform/platform_channels.h"
#include "kavisto/channels/event_channel.h"

#include <map>
#include <memory>
#include <vector>

namespace kv::app {

namespace {

using Subscriber = std::shared_ptr<const std::function<void(const Value&)>>;

struct Stream {
    std::map<quint64, Subscriber> subscribers;
    bool listening = false;
};

// Never destroyed: subscriptions held by other long-lived objects may end during exit.
std::map<QString, Stream>& streams()
{
    static auto* all = new std::map<QString, Stream>();
    return *all;
}

// Delivers from a snapshot but looks the stream and id up again before each call. With subscribers
// 1, 2 and 3, if 1 cancels 2, then 2 is skipped and 3 still gets the event. The snapshot's shared
// pointers keep a callback alive while it runs, even when it cancels itself.
void dispatch(const QString& channel, const Value& event)
{
    const auto found = streams().find(channel);
    if (found == streams().end())
        return;
    // A subscriber may cancel itself or others while we deliver.
    const std::vector<std::pair<quint64, Subscriber>> snapshot(found->second.subscribers.begin(),
                                                               found->second.subscribers.end());
    for (const auto& [id, subscriber] : snapshot) {
        const auto stream = streams().find(channel);
        if (stream == streams().end())
            return;
        if (!stream->second.subscribers.count(id))
            continue;
        try {
            (*subscriber)(event);
        } catch (const std::exception& error) {
            qCWarning(lcChannels).noquote() << "❌ Subscriber of" << channel << "failed:" << error.what();
        } catch (...) {
            qCWarning(lcChannels).noquote() << "❌ Subscriber of" << channel << "failed";
        }
    }
}

void startListening(const QString& channel)
{
    streams()[channel].listening = true;
    EventChannel::Listener listener;
    listener.onEvent = [channel](const Value& event) { dispatch(channel, event); };
    listener.onError = [channel](const MethodError& error) {
        qCWarning(lcChannels).noquote() << "⚠️ Event stream" << channel << "reported" << error.code << ":" << error.message;
    };
    // The subscribers stay registered when the channel ends; the next subscription to it finds the
    // flag false and listens again for them all.
    listener.onDone = [channel] {
        const auto found = streams().find(channel);
        if (found != streams().end())
            found->second.listening = false;
    };
    EventChannel(appMessenger(), channel).listen(Value(), std::move(listener));
}

} // namespace

EventSubscription subscribeToPlatformEvents(const QString& channel, std::function<void(const Value&)> onEvent)
{
    // Counts from 1 across all channels, so 0 is free to mean "not active" and an id never matches
    // a later subscriber.
    static quint64 nextId = 0;
    const quint64 id = ++nextId;
    Stream& stream = streams()[channel];
    stream.subscribers.emplace(id, std::make_shared<const std::function<void(const Value&)>>(std::move(onEvent)));
    if (!stream.listening)
        startListening(channel);
    return EventSubscription(channel, id);
}

EventSubscription::~EventSubscription() { cancel(); }

EventSubscription::EventSubscription(EventSubscription&& other) noexcept
    : m_channel(std::move(other.m_channel)), m_id(std::exchange(other.m_id, 0))
{
}

EventSubscription& EventSubscription::operator=(EventSubscription&& other) noexcept
{
    if (this != &other) {
        cancel();
        m_channel = std::move(other.m_channel);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void EventSubscription::cancel()
{
    if (!m_id)
        return;
    // Cleared before anything else happens, so a repeated cancel returns at the check above.
    const quint64 id = std::exchange(m_id, 0);
    const auto found = streams().find(m_channel);
    if (found == streams().end())
        return;
    found->second.subscribers.erase(id);
    if (!found->second.subscribers.empty())
        return;
    const bool listening = found->second.listening;
    streams().erase(found);
    if (listening)
        EventChannel(appMessenger(), m_channel).cancel();
}

} // namespace kv::app
