/*
 * Turns method calls and their outcomes into messages and back, using the standard codec for the
 * values. A call is the method name followed by the arguments, with no header. An envelope starts
 * with a kind byte, followed by one result or by code, message and details. The decoders read in
 * exactly the order of the encoders and refuse leftover bytes.
 */
#include "kavisto/channels/method_codec.h"

#include "kavisto/channels/codec_reader.h"
#include "kavisto/channels/codec_writer.h"

namespace kv {

namespace {

constexpr uint8_t kSuccess = 0;
constexpr uint8_t kError = 1;

} // namespace

QByteArray MethodCodec::encodeMethodCall(const MethodCall& call)
{
    CodecWriter writer;
    writer.writeValue(Value(call.method));
    writer.writeValue(call.arguments);
    return writer.take();
}

MethodCall MethodCodec::decodeMethodCall(const QByteArray& bytes)
{
    CodecReader reader(StandardCodec::instance(), bytes);
    Value method = reader.readValue();
    if (!method.isString())
        throw CodecError("method name is not a string");
    Value arguments = reader.readValue();
    reader.expectEnd();
    return MethodCall{method.toString(), std::move(arguments)};
}

QByteArray MethodCodec::encodeSuccessEnvelope(const Value& result)
{
    // The qualifier is needed: inside this member the plain name would find the member itself, not
    // the free function.
    return kv::encodeSuccessEnvelope([&result](CodecWriter& writer) { writer.writeValue(result); });
}

// The callback must write exactly one value: with none, decodeEnvelope finds the message
// truncated, and with two it finds unexpected bytes. The kind byte counts towards alignment, so a
// double gets six padding bytes and starts at offset 8.
QByteArray encodeSuccessEnvelope(const std::function<void(CodecWriter&)>& writeResult)
{
    CodecWriter writer;
    writer.writeByte(kSuccess);
    writeResult(writer);
    return writer.take();
}

QByteArray MethodCodec::encodeErrorEnvelope(const QString& code, const QString& message, const Value& details)
{
    CodecWriter writer;
    writer.writeByte(kError);
    writer.writeValue(Value(code));
    writer.writeValue(Value(message));
    writer.writeValue(details);
    return writer.take();
}

MethodResult MethodCodec::decodeEnvelope(const QByteArray& bytes)
{
    CodecReader reader(StandardCodec::instance(), bytes);
    // Throws on an empty message, so callers that give emptiness a meaning check for it first.
    const uint8_t kind = reader.readByte();
    if (kind == kSuccess) {
        Value value = reader.readValue();
        reader.expectEnd();
        return MethodResult::success(std::move(value));
    }
    if (kind != kError)
        throw CodecError("unknown envelope kind");
    const Value code = reader.readValue();
    const Value message = reader.readValue();
    Value details = reader.readValue();
    reader.expectEnd();
    // The message may be null and then becomes an empty QString; the code must be a string.
    if (!code.isString() || !(message.isString() || message.isNull()))
        throw CodecError("malformed error envelope");
    return MethodResult::failure(code.toString(), message.isNull() ? QString() : message.toString(),
                                 std::move(details));
}

} // namespace kv
