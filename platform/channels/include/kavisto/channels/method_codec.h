// Method calls and their success or error envelopes, over the standard codec.
#pragma once

#include "kavisto/channels/standard_codec.h"

#include <QString>
#include <optional>

namespace kv {

struct MethodCall {
    QString method;
    Value arguments;
};

struct MethodError {
    QString code;
    QString message;
    Value details;
};

// A reply: a success value or an error.
struct MethodResult {
    bool ok = true;
    Value value;
    MethodError error;

    static MethodResult success(Value v) { return {true, std::move(v), {}}; }
    static MethodResult failure(QString code, QString message, Value details = {})
    {
        return {false, {}, MethodError{std::move(code), std::move(message), std::move(details)}};
    }
};

class MethodCodec {
public:
    static QByteArray encodeMethodCall(const MethodCall& call);
    static MethodCall decodeMethodCall(const QByteArray& bytes); // throws CodecError
    static QByteArray encodeSuccessEnvelope(const Value& result);
    static QByteArray encodeErrorEnvelope(const QString& code, const QString& message, const Value& details = {});
    static MethodResult decodeEnvelope(const QByteArray& bytes); // throws CodecError
};

} // namespace kv
