/*
 * Checks the byte form of method calls and their results, which MethodCodec builds from values
 * written by StandardCodec. A call is a name followed by its arguments. A result starts with a
 * kind byte, 0 for success and 1 for an error, followed by one value or by code, message and
 * details. Malformed input must end in a CodecError.
 */
#include "kavisto/channels/method_codec.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(MethodCodec, CallsRoundTrip)
{
    const MethodCall call{QStringLiteral("getAll"), Value(ValueMap{{Value("prefix"), Value("flutter.")}, {Value("n"), Value(2)}})};
    const MethodCall decoded = MethodCodec::decodeMethodCall(MethodCodec::encodeMethodCall(call));
    EXPECT_EQ(decoded.method, call.method);
    EXPECT_EQ(decoded.arguments, call.arguments);
}

TEST(MethodCodec, EnvelopesRoundTrip)
{
    const MethodResult success = MethodCodec::decodeEnvelope(MethodCodec::encodeSuccessEnvelope(Value(3.0)));
    ASSERT_TRUE(success.ok);
    EXPECT_EQ(success.value, Value(3.0));

    const Value details(ValueMap{{Value("path"), Value("users/1")}});
    const MethodResult failure = MethodCodec::decodeEnvelope(
        MethodCodec::encodeErrorEnvelope(QStringLiteral("not-found"), QStringLiteral("No document"), details));
    ASSERT_FALSE(failure.ok);
    EXPECT_EQ(failure.error.code, QStringLiteral("not-found"));
    EXPECT_EQ(failure.error.message, QStringLiteral("No document"));
    EXPECT_EQ(failure.error.details, details);
}

TEST(MethodCodec, EnvelopeBytesStartWithTheirKind)
{
    // The first zero is the kind, the second the encoded null value. The length is passed because
    // a plain C string would end at the first zero.
    EXPECT_EQ(MethodCodec::encodeSuccessEnvelope(Value()), QByteArray("\x00\x00", 2));
    // After kind 1 come the string tag 7, the length 1 and the letter. The literal is split
    // because e is a hex digit and would otherwise join the escape before it.
    EXPECT_EQ(MethodCodec::encodeErrorEnvelope("e", "m").left(4), QByteArray("\x01\x07\x01" "e", 4));
}

TEST(MethodCodec, AcceptsAnErrorWithoutMessage)
{
    QByteArray bytes("\x01", 1);
    bytes += StandardCodec::instance().encode(Value("code"));
    // A null in the message's place is accepted and read as an empty string, while the code must
    // be a string.
    bytes += StandardCodec::instance().encode(Value());
    bytes += StandardCodec::instance().encode(Value());
    const MethodResult result = MethodCodec::decodeEnvelope(bytes);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.code, QStringLiteral("code"));
    EXPECT_TRUE(result.error.message.isEmpty());
}

TEST(MethodCodec, RejectsMalformedMessages)
{
    const StandardCodec& codec = StandardCodec::instance();
    const QByteArray callWithIntName = codec.encode(Value(5)) + codec.encode(Value());
    // Arguments are not optional in the bytes: a call without any still needs an encoded null
    // after its name.
    const QByteArray callWithoutArguments = codec.encode(Value("m"));
    const QByteArray errorWithIntCode = QByteArray("\x01", 1) + codec.encode(Value(1)) + codec.encode(Value("m")) + codec.encode(Value());
    // One byte left after a complete value makes the whole envelope invalid.
    const QByteArray successWithTrailing = MethodCodec::encodeSuccessEnvelope(Value()) + QByteArray(1, '\0');

    EXPECT_THROW(MethodCodec::decodeMethodCall(callWithIntName), CodecError);
    EXPECT_THROW(MethodCodec::decodeMethodCall(callWithoutArguments), CodecError);
    EXPECT_THROW(MethodCodec::decodeMethodCall(QByteArray()), CodecError);
    EXPECT_THROW(MethodCodec::decodeEnvelope(QByteArray()), CodecError);
    EXPECT_THROW(MethodCodec::decodeEnvelope(QByteArray("\x02\x00", 2)), CodecError);
    EXPECT_THROW(MethodCodec::decodeEnvelope(errorWithIntCode), CodecError);
    EXPECT_THROW(MethodCodec::decodeEnvelope(successWithTrailing), CodecError);
}

} // namespace
} // namespace kv
