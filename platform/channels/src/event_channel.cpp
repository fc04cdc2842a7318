/*
 * Carries streams of events over a binary messenger on one channel name. The producer side answers
 * "listen" and "cancel" method calls, and a successful listen leaves a sink in the shared state
 * through which the stream handler sends envelopes. The consumer side installs a message handler
 * under the same name, then asks the producer to start. An empty message marks the end of a
 * stream, and an envelope can't be mistaken for it because it starts with a kind byte.
 */
#include "kavisto/channels/event_channel.h"

#include "kavisto/channels/error_codes.h"
#include "kavisto/channels/log_categories.h"

#include <atomic>

namespace kv {

namespace {

// Sends one listen's events until the stream ends or the listener cancels; afterwards it is inert.
class ChannelEventSink final : public EventSink {
public:
    ChannelEventSink(BinaryMessenger& messenger, QString channel) : m_messenger(messenger), m_channel(std::move(channel)) {}

    // Events sent after the end or after a cancel are still encoded, then dropped by send().
    void success(const Value& event) override
    {
        try {
            send(MethodCodec::encodeSuccessEnvelope(event));
        } catch (const CodecError& failure) {
            sendUnencodable(failure);
        }
    }
    void error(const QString& code, const QString& message, const Value& details) override
    {
        try {
            send(MethodCodec::encodeErrorEnvelope(code, message, details));
        } catch (const CodecError& failure) {
            sendUnencodable(failure);
        }
    }
    void endOfStream() override
    {
        // The exchange lets the end go out once at most, and not at all after deactivate(). The
        // sink stays in ProducerState, so a later cancel or listen still reaches onCancel.
        if (m_active.exchange(false))
            m_messenger.send(m_channel, QByteArray());
    }
    void deactivate() { m_active = false; }

private:
    void send(const QByteArray& message)
    {
        if (m_active)
            m_messenger.send(m_channel, message);
    }
    // The listener still learns that an event was lost, and why.
    void sendUnencodable(const CodecError& failure)
    {
        // This envelope carries only text, not the value that failed to encode.
        send(MethodCodec::encodeErrorEnvelope(
            error_code::internalError,
            QStringLiteral("An event on %1 cannot be encoded: %2").arg(m_channel, QString::fromUtf8(failure.what()))));
    }

    BinaryMessenger& m_messenger;
    QString m_channel;
    // Atomic because the producer may send from one thread while a cancel arrives on another.
    std::atomic_bool m_active{true};
};

// Shared by the copies of the installed call handler. The sink is set from just before onListen
// until a cancel, a failed listen or a replacing listen.
struct ProducerState {
    std::shared_ptr<StreamHandler> handler;
    std::shared_ptr<ChannelEventSink> sink;
};

} // namespace

EventChannel::EventChannel(BinaryMessenger& messenger, QString name) : m_messenger(messenger), m_name(std::move(name)) {}

void EventChannel::setStreamHandler(std::shared_ptr<StreamHandler> handler) const
{
    // A temporary is enough here: the handler it installs keeps its own copy of the name and
    // doesn't refer to the channel.
    const MethodChannel channel(m_messenger, m_name);
    if (!handler) {
        channel.setMethodCallHandler({});
        return;
    }
    auto state = std::make_shared<ProducerState>();
    state->handler = std::move(handler);
    // The handler holds this pointer and not the EventChannel, so the messenger must outlive the
    // handler and the sinks it creates.
    BinaryMessenger* messenger = &m_messenger;
    channel.setMethodCallHandler([state, messenger, name = m_name](const MethodCall& call,
                                                                   MethodChannel::ResultCallback result) {
        auto stopCurrent = [&state](const Value& arguments) -> std::optional<MethodError> {
            if (!state->sink)
                return MethodError{error_code::streamError, QStringLiteral("No active stream to cancel"), {}};
            // The sink is silenced and dropped before onCancel runs, so whatever the producer
            // still sends while stopping doesn't reach the listener.
            state->sink->deactivate();
            state->sink.reset();
            return state->handler->onCancel(arguments);
        };
        if (call.method == QLatin1String("listen")) {
            if (state->sink) {
                // A new listen replaces the old stream.
                if (auto error = stopCurrent(Value()))
                    qCWarning(lcChannels).noquote() << "Cancelling the previous stream on" << name << "failed:" << error->message;
            }
            state->sink = std::make_shared<ChannelEventSink>(*messenger, name);
            // The sink is already active here, so events sent from inside onListen go out before
            // the reply to "listen".
            if (auto error = state->handler->onListen(call.arguments, state->sink)) {
                // The handler may have kept its own pointer to the sink, so dropping ours isn't
                // enough to stop events after a failed listen.
                state->sink->deactivate();
                state->sink.reset();
                result(MethodResult::failure(error->code, error->message, error->details));
                return;
            }
            result(MethodResult::success({}));
        } else if (call.method == QLatin1String("cancel")) {
            if (auto error = stopCurrent(call.arguments)) {
                result(MethodResult::failure(error->code, error->message, error->details));
                return;
            }
            result(MethodResult::success({}));
        } else {
            result(MethodResult::failure(error_code::notImplemented,
                                         QStringLiteral("Unknown method %1 on event channel %2").arg(call.method, name)));
        }
    });
}

void EventChannel::listen(const Value& arguments, Listener listener) const
{
    // Both the message handler and the reply to "listen" use the listener, and either may outlive
    // this call.
    auto shared = std::make_shared<Listener>(std::move(listener));
    BinaryMessenger* messenger = &m_messenger;
    const QString name = m_name;
    // Installed before "listen" is sent, because the producer may emit events before it answers
    // that call.
    m_messenger.setMessageHandler(name, [shared, messenger, name](const QByteArray& message, BinaryMessenger::Reply reply) {
        reply(QByteArray());
        if (message.isEmpty()) {
            messenger->setMessageHandler(name, {});
            if (shared->onDone)
                shared->onDone();
            return;
        }
        try {
            MethodResult envelope = MethodCodec::decodeEnvelope(message);
            if (envelope.ok) {
                if (shared->onEvent)
                    shared->onEvent(envelope.value);
            } else if (shared->onError) {
                // An error envelope is one more item on the stream and doesn't end it. Without an
                // onError callback it is dropped silently.
                shared->onError(envelope.error);
            }
        } catch (const CodecError& error) {
            qCWarning(lcChannels).noquote() << "Malformed event on" << name << ":" << error.what();
            if (shared->onError)
                shared->onError(MethodError{error_code::decodeError, QString::fromUtf8(error.what()), {}});
        }
    });
    // A refused listen reaches onError too. With no producer on the channel, the empty reply
    // becomes a noHandler failure in MethodChannel and arrives the same way.
    MethodChannel(m_messenger, name).invokeMethod(QStringLiteral("listen"), arguments, [shared](MethodResult outcome) {
        if (!outcome.ok && shared->onError)
            shared->onError(outcome.error);
    });
}

void EventChannel::cancel(const Value& arguments) const
{
    // Removed first, so events still under way no longer reach the listener. onDone isn't called
    // for a cancel.
    m_messenger.setMessageHandler(m_name, {});
    MethodChannel(m_messenger, m_name).invokeMethod(QStringLiteral("cancel"), arguments, [name = m_name](MethodResult outcome) {
        // A stream whose engine ended has nothing left to stop.
        if (!outcome.ok && outcome.error.code != error_code::engineEnded)
            qCWarning(lcChannels).noquote() << "Cancelling the stream on" << name << "failed:" << outcome.error.message;
    });
}

} // namespace kv
