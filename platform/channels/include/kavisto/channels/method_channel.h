// A named channel of method calls over a binary messenger, with the method codec.
#pragma once

#include "kavisto/channels/binary_messenger.h"
#include "kavisto/channels/method_codec.h"

namespace kv {

class MethodChannel {
public:
    using ResultCallback = std::function<void(MethodResult)>;
    using CallHandler = std::function<void(const MethodCall& call, ResultCallback result)>;

    MethodChannel(BinaryMessenger& messenger, QString name);

    const QString& name() const { return m_name; }
    // The callback gets the decoded envelope, on the UI thread, the replies of this channel in the
    // order they came; a large one is decoded on a worker thread meanwhile. A malformed reply
    // becomes an error "decode-error".
    // Arguments that cannot be encoded throw CodecError here, and nothing is sent.
    void invokeMethod(const QString& method, const Value& arguments, ResultCallback callback) const;
    // The same for a call already encoded with MethodCodec::encodeMethodCall.
    void sendCall(const QString& method, const QByteArray& message, ResultCallback callback) const;
    // Handles incoming calls; a malformed call answers an error envelope "decode-error", and a
    // result that cannot be encoded answers "internal-error".
    void setMethodCallHandler(CallHandler handler) const;

private:
    BinaryMessenger& m_messenger;
    QString m_name;
};

} // namespace kv
