#include "kavisto/channels/method_channel.h"

#include <QDebug>

#include <atomic>
#include <memory>

namespace kv {

MethodChannel::MethodChannel(BinaryMessenger& messenger, QString name)
    : m_messenger(messenger), m_name(std::move(name))
{
}

void MethodChannel::invokeMethod(const QString& method, const Value& arguments, ResultCallback callback) const
{
    const QByteArray message = MethodCodec::encodeMethodCall(MethodCall{method, arguments});
    BinaryMessenger::Reply reply;
    if (callback) {
        reply = [callback = std::move(callback), channel = m_name, method](const QByteArray& bytes) {
            if (bytes.isEmpty()) {
                callback(MethodResult::failure(QStringLiteral("no-handler"),
                                               QStringLiteral("No handler answered %1 on channel %2").arg(method, channel)));
                return;
            }
            try {
                callback(MethodCodec::decodeEnvelope(bytes));
            } catch (const CodecError& error) {
                callback(MethodResult::failure(QStringLiteral("decode-error"),
                                               QStringLiteral("Malformed reply to %1 on channel %2: %3")
                                                   .arg(method, channel, QString::fromUtf8(error.what()))));
            }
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
            reply(MethodCodec::encodeErrorEnvelope(
                QStringLiteral("decode-error"),
                QStringLiteral("Malformed call on channel %1: %2").arg(channel, QString::fromUtf8(error.what()))));
            return;
        }
        // Only the first answer counts; a handler that throws before answering still answers.
        auto answered = std::make_shared<std::atomic_bool>(false);
        ResultCallback result = [reply, answered, channel, method = call.method](MethodResult outcome) {
            if (answered->exchange(true)) {
                qWarning().noquote() << "Second answer to" << method << "on channel" << channel << "ignored";
                return;
            }
            reply(outcome.ok ? MethodCodec::encodeSuccessEnvelope(outcome.value)
                             : MethodCodec::encodeErrorEnvelope(outcome.error.code, outcome.error.message,
                                                                outcome.error.details));
        };
        try {
            handler(call, result);
        } catch (const std::exception& error) {
            qWarning().noquote() << "Handler of" << call.method << "on channel" << channel << "failed:" << error.what();
            if (!answered->load())
                result(MethodResult::failure(QStringLiteral("internal-error"), QString::fromUtf8(error.what())));
        } catch (...) {
            qWarning().noquote() << "Handler of" << call.method << "on channel" << channel << "failed";
            if (!answered->load())
                result(MethodResult::failure(QStringLiteral("internal-error"), QStringLiteral("unknown error")));
        }
    });
}

} // namespace kv
