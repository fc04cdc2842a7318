// Values nested deeper than a reader accepts: refused with a clear error on every path that
// encodes them, and freed without running out of stack.
#include "core/platform/platform_channels.h"
#include "kavisto/channels/codec_reader.h"
#include "kavisto/channels/error_codes.h"
#include "kavisto/channels/event_channel.h"
#include "kavisto/channels/method_channel.h"
#include "kavisto/channels/standard_codec.h"
#include "test_await.h"
#include "test_engine.h"
#include "test_wait.h"

#include <QTest>

#include <gtest/gtest.h>

namespace kv::test {
namespace {

// Counts the containers around the innermost value: 256 can be read, 257 cannot. The expected
// error texts below spell the number out, so a new limit has to be changed there too.
constexpr int kReadableDepth = 256;

Value inList(Value inner)
{
    // Filled with push_back because the elements of an initializer list are const and would be
    // copied instead of moved.
    ValueList items;
    items.push_back(std::move(inner));
    return Value(std::move(items));
}

Value asMapValue(Value inner)
{
    ValueMap entries;
    entries.emplace_back(Value("k"), std::move(inner));
    return Value(std::move(entries));
}

// Nesting through keys has to count towards the limit just as nesting through values does, hence a
// shape of its own.
Value asMapKey(Value inner)
{
    ValueMap entries;
    entries.emplace_back(std::move(inner), Value(1));
    return Value(std::move(entries));
}

Value inExtension(Value inner)
{
    ValueList fields;
    fields.push_back(std::move(inner));
    return Value::extension(200, std::move(fields));
}

struct Shape {
    const char* name;
    Value (*wrap)(Value inner);
};

// Later tests pick shapes by index, 0 for lists and 1 for map values. listDepth works only on the
// list shape, so the order must stay.
const Shape kShapes[] = {{"list", inList}, {"map value", asMapValue}, {"map key", asMapKey}, {"extension", inExtension}};

// `levels` containers around a plain value, which sits at depth `levels`.
Value nested(const Shape& shape, int levels)
{
    // Wraps from the inside out in a loop, so a million levels need no deep call stack. With 0
    // levels the plain value comes back as it is.
    Value value(true);
    for (int i = 0; i < levels; ++i)
        value = shape.wrap(std::move(value));
    return value;
}

// Follows the first item until something other than a list turns up, so three lists around true
// give 3. Each list must have an item, since front is called on it. A loop is used because
// recursion could run out of stack at the depths tested here.
int listDepth(const Value& value)
{
    int depth = 0;
    for (const Value* at = &value; at->isList(); at = &at->toList().front())
        ++depth;
    return depth;
}

TEST(NestingLimit, TheWriterAcceptsExactlyWhatTheReaderAccepts)
{
    const StandardCodec& codec = StandardCodec::instance();
    for (const Shape& shape : kShapes) {
        const Value deepest = nested(shape, kReadableDepth);
        const QByteArray deepestBytes = codec.encode(deepest);
        EXPECT_EQ(codec.decode(deepestBytes), deepest) << shape.name;
        // Stepping over a value is a second way through the bytes, with the same limit. Reaching
        // the end shows that it moved past exactly one whole value.
        CodecReader stepper(codec, deepestBytes);
        stepper.skipValue();
        EXPECT_TRUE(stepper.atEnd()) << shape.name;
        // One list more around it: refused whether read or stepped over.
        const QByteArray oneDeeper = QByteArray("\x0c\x01", 2) + deepestBytes;
        // The message was put together by hand, a list tag and the length 1 before the deepest
        // valid bytes, because the writer refuses to produce it.
        EXPECT_THROW(codec.decode(oneDeeper), CodecError) << shape.name;
        EXPECT_THROW(CodecReader(codec, oneDeeper).skipValue(), CodecError) << shape.name;

        const Value tooDeep = nested(shape, kReadableDepth + 1);
        // Caught by hand rather than with EXPECT_THROW because the text is checked as well, being
        // what callers get to see in their own error messages.
        try {
            codec.encode(tooDeep);
            ADD_FAILURE() << shape.name << ": a value the reader refuses was encoded";
        } catch (const CodecError& error) {
            EXPECT_STREQ(error.what(), "value nested more than 256 levels deep cannot be encoded") << shape.name;
        }
        // The limit must also hold where a value is only part of a message: as arguments, as a
        // result and as error details.
        EXPECT_THROW(MethodCodec::encodeMethodCall(MethodCall{QStringLiteral("set"), tooDeep}), CodecError);
        EXPECT_THROW(MethodCodec::encodeSuccessEnvelope(tooDeep), CodecError);
        EXPECT_THROW(MethodCodec::encodeErrorEnvelope(QStringLiteral("code"), QStringLiteral("message"), tooDeep),
                     CodecError);
    }
}

TEST(NestingLimit, AMillionLevelsAreRefusedAndFreedWithoutCrashing)
{
    for (const Shape& shape : kShapes) {
        // At this depth, one function call per level while encoding or freeing could use up the
        // stack, so both have to manage without that.
        Value deep = nested(shape, 1'000'000);
        EXPECT_THROW(StandardCodec::instance().encode(deep), CodecError) << shape.name;
        // The old content ends through the destructor.
        deep = Value(1);
        EXPECT_EQ(deep, Value(1));
    }
}

TEST(NestingLimit, FreeingADeepValueLeavesSharedPartsWhole)
{
    Value deep = nested(kShapes[0], 1'000'000);
    // A second holder of the same content: freeing deep must not take apart what copy still refers
    // to.
    const Value copy = deep;
    const Value* middle = &deep;
    for (int i = 0; i < 500'000; ++i)
        middle = &middle->toList().front();
    // Taken while deep is unchanged, because middle points into its content and must not be relied
    // on after the assignment below. Half a million steps down from a million levels leave
    // 500,000.
    const Value lowerHalf = *middle;

    deep = Value();
    EXPECT_EQ(listDepth(copy), 1'000'000);
    EXPECT_EQ(listDepth(lowerHalf), 500'000);
}

TEST(NestingLimit, ACallWithArgumentsTooDeepFailsWithoutBeingSent)
{
    // Set by the handler on the platform side, so it tells a call refused before sending from one
    // that arrived and failed there.
    bool reached = false;
    const MethodChannel platformSide(TestEngine::shared().platformMessenger(), QStringLiteral("test/deep-arguments"));
    platformSide.setMethodCallHandler([&reached](const MethodCall&, MethodChannel::ResultCallback result) {
            reached = true;
            result(MethodResult::success({}));
        });
    try {
        await(app::invokeMethod(QStringLiteral("test/deep-arguments"), QStringLiteral("take"),
                                nested(kShapes[0], 1'000'000)));
        ADD_FAILURE() << "the call went through";
    } catch (const app::PlatformException& error) {
        // The caller passed the value that cannot be encoded, so the code blames the argument. A
        // reply that is too deep gives internalError instead.
        EXPECT_EQ(error.code(), error_code::invalidArgument);
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("The arguments of take on channel test/deep-arguments "
                                                              "cannot be sent: value nested more than 256 levels")))
            << error.message().toStdString();
    }
    EXPECT_FALSE(reached);
    // The channel still works for what can be sent.
    EXPECT_EQ(await(app::invokeMethod(QStringLiteral("test/deep-arguments"), QStringLiteral("take"),
                                      nested(kShapes[0], kReadableDepth))),
              Value());
    EXPECT_TRUE(reached);
    // The handler refers to the local variable reached, so it is removed before that goes out of
    // scope.
    platformSide.setMethodCallHandler({});
}

TEST(NestingLimit, AReplyTooDeepReachesTheCallerAsAnError)
{
    MethodChannel(TestEngine::shared().platformMessenger(), QStringLiteral("test/deep-reply"))
        .setMethodCallHandler([](const MethodCall& call, MethodChannel::ResultCallback result) {
            // The call's argument sets the depth of the reply, so one handler serves both the
            // refused case and the one exactly at the limit.
            result(MethodResult::success(nested(kShapes[1], int(call.arguments.toInt()))));
        });
    try {
        await(app::invokeMethod(QStringLiteral("test/deep-reply"), QStringLiteral("give"), Value(1'000'000)));
        ADD_FAILURE() << "a reply the codec refuses arrived";
    } catch (const app::PlatformException& error) {
        // The handler reported success, yet the caller must get an error: a reply that cannot be
        // encoded may not leave the call waiting.
        EXPECT_EQ(error.code(), error_code::internalError);
        EXPECT_TRUE(error.message().contains(QStringLiteral("The reply to give on channel test/deep-reply cannot be encoded")))
            << error.message().toStdString();
    }
    EXPECT_EQ(await(app::invokeMethod(QStringLiteral("test/deep-reply"), QStringLiteral("give"), Value(kReadableDepth))),
              nested(kShapes[1], kReadableDepth));
}

// Sends everything from within onListen: an event one level too deep, an error whose details are
// too deep, a plain event and the end. The last two show that the stream goes on after a refusal.
class DeepThenPlainEvents : public StreamHandler {
public:
    std::optional<MethodError> onListen(const Value&, std::shared_ptr<EventSink> sink) override
    {
        sink->success(nested(kShapes[0], kReadableDepth + 1));
        // The code and message sent here do not reach the listener. Since the details cannot be
        // encoded, an encoding error arrives in their place.
        sink->error(QStringLiteral("failed"), QStringLiteral("with deep details"), nested(kShapes[0], 1'000'000));
        sink->success(Value(7));
        sink->endOfStream();
        return std::nullopt;
    }
    std::optional<MethodError> onCancel(const Value&) override { return std::nullopt; }
};

TEST(NestingLimit, AnEventTooDeepReachesTheListenerAsAnError)
{
    const QString name = QStringLiteral("test/deep-events");
    EventChannel(TestEngine::shared().platformMessenger(), name).setStreamHandler(std::make_shared<DeepThenPlainEvents>());
    std::vector<MethodError> errors;
    std::vector<Value> events;
    bool done = false;
    EventChannel::Listener listener;
    listener.onEvent = [&events](const Value& event) { events.push_back(event); };
    listener.onError = [&errors](const MethodError& error) { errors.push_back(error); };
    listener.onDone = [&done] { done = true; };
    EventChannel(app::appMessenger(), name).listen(Value(), std::move(listener));

    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 10000));
    // The answer to the listen call comes after the events; the listener must not outlive it.
    ASSERT_TRUE(settle());
    // One error for the event with 257 levels and one for the error with a million-level details
    // value.
    ASSERT_EQ(errors.size(), 2u);
    for (const MethodError& error : errors) {
        EXPECT_EQ(error.code, error_code::internalError);
        EXPECT_TRUE(error.message.startsWith(QStringLiteral("An event on test/deep-events cannot be encoded: value nested")))
            << error.message.toStdString();
    }
    // Only the plain event arrives as an event; neither refused one leaves an empty value behind.
    EXPECT_EQ(events, std::vector<Value>{Value(7)});
}

} // namespace
} // namespace kv::test
