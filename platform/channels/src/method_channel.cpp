/*
 * Makes method calls over a binary messenger and answers them. An outgoing call is encoded and
 * sent, and its reply passes through the ordered offload, which may decode it on a worker but
 * delivers results in order of arrival. An incoming call is decoded, given to the handler with a
 * result callback, and answered once, even when the handler throws. The closures copy the channel
 * name and don't refer to the MethodChannel, so that object may be gone when a reply or call
 * arrives.
 */
#include "kavisto/channels/method_channel.h"

#include "kavisto/channels/error_codes.h"
#include "kavisto/channels/log_categories.h"
#include "kavisto/channels/ordered_offload.h"

#include <atomic>
#include <memory>

namespace kv {

namespace {

// A reply that cannot be encoded still answers the caller, with the reason.
QByteArray encodeOutcome(const MethodResult& outcome, const QString& channel, const QString& method)
{
    try {
        return outcome.ok ? MethodCodec::encodeSuccessEnvelope(outcome.value)
                          : MethodCodec::encodeErrorEnvelope(outcome.error.code, outcome.error.message,
                                                             outcome.error.details);
    } catch (const CodecError& error) {
        qCWarning(lcChannels).noquote() << "The reply to" << method << "on channel" << channel << "cannot be encoded:" << error.what();
        // Holds only text, so the value that failed is not encoded a second time.
        return MethodCodec::encodeErrorEnvelope(error_code::internalError,
                                                QStringLiteral("The reply to %1 on channel %2 cannot be encoded: %3")
                                                    .arg(method, channel, QString::fromUtf8(error.what())));
    }
}

// Replies from this size on are decoded on a worker thread: decoding them takes the UI thread
// for a millisecond and more.
constexpr qsizetype kInlineReplyBytes = 64 * 1024;

MethodResult decodeReply(const QByteArray& bytes, const QString& channel, const QString& method)
{
    // An empty reply means nobody handled the call; a real envelope has at least its kind byte.
    if (bytes.isEmpty())
        return MethodResult::failure(error_code::noHandler,
                                     QStringLiteral("No handler answered %1 on channel %2").arg(method, channel));
    // Every standard exception becomes a result here. One that escaped on a worker would be logged
    // by the offload and leave an empty Finish, and the caller would never hear back.
    try {
        return MethodCodec::decodeEnvelope(bytes);
    } catch (const std::exception& error) {
        return MethodResult::failure(error_code::decodeError, QStringLiteral("Malformed reply to %1 on channel %2: %3")
                                                                  .arg(method, channel, QString::fromUtf8(error.what())));
    }
}

} // namespace

MethodChannel::MethodChannel(BinaryMessenger& messenger, QString name)
    : m_messenger(messenger), m_name(std::move(name))
{
}

// Encoding happens before anything is sent, so arguments nested too deeply throw CodecError to the
// caller and the callback is not called.
void MethodChannel::invokeMethod(const QString& method, const Value& arguments, ResultCallback callback) const
{
    sendCall(method, MethodCodec::encodeMethodCall(MethodCall{method, arguments}), std::move(callback));
}

void MethodChannel::sendCall(const QString& method, const QByteArray& message, ResultCallback callback) const
{
    // Stays an empty function when the caller passed no callback, so no reply is decoded.
    BinaryMessenger::Reply reply;
    if (callback) {
        reply = [callback = std::move(callback), channel = m_name, method](const QByteArray& bytes) {
            // A large reply is decoded off the UI thread; the replies of a channel still reach
            // their callers in the order they came.
            OrderedOffload::replies().add(
                channel, bytes.size() >= kInlineReplyBytes, [callback, channel, method, bytes]() mutable {
                    // Runs on a worker from 65536 bytes on. A reply of 65535 bytes is decoded at
                    // once on the calling thread, even if it then waits behind a larger one of the
                    // same channel.
                    MethodResult result = decodeReply(bytes, channel, method);
                    return OrderedOffload::Finish(
                        [callback = std::move(callback), result = std::move(result)]() mutable {
                            // For a reply that went through the queue this runs on the
                            // application's thread; otherwise it runs directly inside the
                            // messenger's reply.
                            callback(std::move(result));
                        });
                });
        };
    }
    m_messenger.send(m_name, message, std::move(reply));
}

void MethodChannel::setMethodCallHandler(CallHandler handler) const
{
    if (!handler) {
        m_messenger.setMessageHandler(m_name, {});
        return;
    }
    m_messenger.setMessageHandler(m_name, [handler = std::move(handler), channel = m_name](const QByteArray& message,
                                                                                             BinaryMessenger::Reply reply) {
        MethodCall call;
        try {
            call = MethodCodec::decodeMethodCall(message);
        } catch (const CodecError& error) {
            // The handler never sees a malformed call, but the sender still gets an error
            // envelope.
            reply(MethodCodec::encodeErrorEnvelope(
                error_code::decodeError,
                QStringLiteral("Malformed call on channel %1: %2").arg(channel, QString::fromUtf8(error.what()))));
            return;
        }
        // Only the first answer counts; a handler that throws before answering still answers.
        auto answered = std::make_shared<std::atomic_bool>(false);
        // Owns copies of all it needs, so the handler may keep it and answer after this function
        // has returned.
        ResultCallback result = [reply, answered, channel, method = call.method](MethodResult outcome) {
            // The exchange picks one winner when two threads answer at the same moment.
            if (answered->exchange(true)) {
                qCWarning(lcChannels).noquote() << "Second answer to" << method << "on channel" << channel << "ignored";
                return;
            }
            reply(encodeOutcome(outcome, channel, method));
        };
        try {
            handler(call, result);
        } catch (const std::exception& error) {
            qCWarning(lcChannels).noquote() << "Handler of" << call.method << "on channel" << channel << "failed:" << error.what();
            // A handler that answered and then threw is only logged; answering again would just
            // add the "Second answer" warning.
            if (!answered->load())
                result(MethodResult::failure(error_code::internalError, QString::fromUtf8(error.what())));
        } catch (...) {
            qCWarning(lcChannels).noquote() << "Handler of" << call.method << "on channel" << channel << "failed";
            if (!answered->load())
                result(MethodResult::failure(error_code::internalError, QStringLiteral("unknown error")));
        }
    });
}

} // namespace kv
