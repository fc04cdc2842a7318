// Raw byte messages on named channels.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace kv {

class BinaryMessenger {
public:
    // Called exactly once, on the UI thread, never from inside send().
    using Reply = std::function<void(const QByteArray& reply)>;
    // The handler must call the reply function exactly once, now or later.
    using Handler = std::function<void(const QByteArray& message, Reply reply)>;

    virtual ~BinaryMessenger() = default;
    virtual void send(const QString& channel, const QByteArray& message, Reply reply = {}) = 0;
    // An empty handler removes the channel's handler.
    virtual void setMessageHandler(const QString& channel, Handler handler) = 0;
};

} // namespace kv
