// Streams of events: the listener side calls "listen"/"cancel" on the channel, the producer
// side answers and then sends success envelopes (events), error envelopes (stream errors) and
// finally an empty message (end of stream) on the same channel name.
#pragma once

#include "kavisto/channels/method_channel.h"

#include <memory>

namespace kv {

// Producer side, used by plug-ins.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void success(const Value& event) = 0;
    virtual void error(const QString& code, const QString& message, const Value& details = {}) = 0;
    virtual void endOfStream() = 0;
};

class StreamHandler {
public:
    virtual ~StreamHandler() = default;
    // Returns an error to refuse the listen.
    virtual std::optional<MethodError> onListen(const Value& arguments, std::shared_ptr<EventSink> sink) = 0;
    virtual std::optional<MethodError> onCancel(const Value& arguments) = 0;
};

class EventChannel {
public:
    EventChannel(BinaryMessenger& messenger, QString name);
    const QString& name() const { return m_name; }

    // Producer side.
    void setStreamHandler(std::shared_ptr<StreamHandler> handler) const;

    // Listener side: starts listening; callbacks run on the UI thread, in order.
    struct Listener {
        std::function<void(const Value&)> onEvent;
        std::function<void(const MethodError&)> onError;
        std::function<void()> onDone;
    };
    void listen(const Value& arguments, Listener listener) const;
    void cancel(const Value& arguments = {}) const;

private:
    BinaryMessenger& m_messenger;
    QString m_name;
};

} // namespace kv
