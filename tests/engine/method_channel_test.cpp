/*
 * Runs method calls and event streams over the messengers of one engine, with handlers on the
 * platform side and callers on the application side. Calls are made either through MethodChannel
 * with a callback or through app::invokeMethod, which is awaited and turns error envelopes into
 * PlatformException. Large values are mixed with small ones to show that work moved to another
 * thread does not change the order. For streams, CountingStream hands its sink to the test, which
 * pushes events by hand, and Received collects what the listener gets.
 */
#include "engine_fixture.h"

#include "kavisto/channels/event_channel.h"
#include "kavisto/channels/method_channel.h"
#include "test_await.h"

#include <QThread>

namespace kv::test {
namespace {

using MethodChannelTest = EngineFixture;

// Gives the tests one method per kind of outcome: a value, an error with details, an exception,
// and a fallback for unknown names. The channel object is a temporary; the handler stays
// registered with the messenger after it is gone.
void serveCalculator(BinaryMessenger& messenger)
{
    MethodChannel(messenger, "test/calc").setMethodCallHandler([](const MethodCall& call, MethodChannel::ResultCallback result) {
        if (call.method == QLatin1String("add"))
            result(MethodResult::success(Value(call.arguments["a"].toInt() + call.arguments["b"].toInt())));
        else if (call.method == QLatin1String("fail"))
            result(MethodResult::failure("bad-input", "Cannot do that", Value(ValueList{1, 2})));
        else if (call.method == QLatin1String("throw"))
            throw std::runtime_error("broken");
        else
            result(MethodResult::failure("not-implemented", call.method));
    });
}

// The results carry no method name, so the checks by index also rely on replies coming back in
// call order. The call to "add" gives 2 + 40 = 42.
TEST_F(MethodChannelTest, CallsGetSuccessAndErrorReplies)
{
    serveCalculator(platform());
    const MethodChannel channel(application(), "test/calc");
    std::vector<MethodResult> results;
    const auto collect = [&results](MethodResult result) { results.push_back(std::move(result)); };
    channel.invokeMethod("add", Value(ValueMap{{Value("a"), Value(2)}, {Value("b"), Value(40)}}), collect);
    channel.invokeMethod("fail", {}, collect);
    channel.invokeMethod("throw", {}, collect);
    runUntil([&] { return results.size() == 3; });

    ASSERT_TRUE(results[0].ok);
    EXPECT_EQ(results[0].value, Value(42));
    ASSERT_FALSE(results[1].ok);
    EXPECT_EQ(results[1].error.code, QStringLiteral("bad-input"));
    EXPECT_EQ(results[1].error.message, QStringLiteral("Cannot do that"));
    EXPECT_EQ(results[1].error.details, Value(ValueList{1, 2}));
    ASSERT_FALSE(results[2].ok);
    // The handler threw before it answered. The exception must not escape into the loop, and the
    // caller gets an error code in its place.
    EXPECT_EQ(results[2].error.code, QStringLiteral("internal-error"));
}

TEST_F(MethodChannelTest, MalformedMessagesBecomeDecodeErrors)
{
    // A malformed call is answered with an error envelope.
    serveCalculator(platform());
    std::optional<MethodResult> callResult;
    // Sent through the messenger to bypass the codec. The length is passed because the second byte
    // is zero, and a plain C string would end before it.
    application().send("test/calc", QByteArray("\xff\x00", 2),
                       [&](const QByteArray& reply) { callResult = MethodCodec::decodeEnvelope(reply); });
    // A malformed reply reaches the caller as an error.
    platform().setMessageHandler("test/garbage", [](const QByteArray&, BinaryMessenger::Reply reply) { reply("\x07\x09"); });
    std::optional<MethodResult> replyResult;
    MethodChannel(application(), "test/garbage").invokeMethod("x", {}, [&](MethodResult r) { replyResult = std::move(r); });

    runUntil([&] { return callResult && replyResult; });
    EXPECT_EQ(callResult->error.code, QStringLiteral("decode-error"));
    // Unlike the first case, the platform sent no error envelope here; the calling side makes the
    // error when it cannot decode the reply.
    EXPECT_EQ(replyResult->error.code, QStringLiteral("decode-error"));
}

TEST_F(MethodChannelTest, InvokeMethodAwaitsTheReply)
{
    serveCalculator(platform());
    const Value sum = await(app::invokeMethod("test/calc", "add", Value(ValueMap{{Value("a"), Value(1)}, {Value("b"), Value(2)}})));
    EXPECT_EQ(sum, Value(3));
}

TEST_F(MethodChannelTest, InvokeMethodThrowsPlatformExceptions)
{
    serveCalculator(platform());
    struct Case {
        QString channel;
        QString method;
        QString code;
    };
    // The cases cover an error chosen by the handler, the calculator's fallback for an unknown
    // method, and a channel without a handler. All three must surface as the same exception type.
    const Case cases[] = {
        {"test/calc", "fail", "bad-input"},
        {"test/calc", "nothing", "not-implemented"},
        {"test/nobody", "add", "no-handler"},
    };
    for (const Case& c : cases) {
        try {
            await(app::invokeMethod(c.channel, c.method));
            // Reached only if the call returns normally, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << "no error for " << c.method.toStdString();
        } catch (const app::PlatformException& error) {
            EXPECT_EQ(error.code(), c.code);
            // For the first case this is "PlatformException(bad-input, Cannot do that)".
            EXPECT_EQ(std::string(error.what()),
                      QStringLiteral("PlatformException(%1, %2)").arg(error.code(), error.message()).toStdString());
        }
    }
}

TEST_F(MethodChannelTest, InvokeMethodWithoutEngineFails)
{
    // No restoring is needed here, since TearDown() installs the previous engine again.
    app::installEngine(nullptr);
    try {
        await(app::invokeMethod("test/calc", "add"));
        ADD_FAILURE() << "no error";
    } catch (const app::PlatformException& error) {
        EXPECT_EQ(error.code(), QStringLiteral("no-engine"));
    }
}

// --- large messages ---

// About 40 bytes an item once encoded: thousands of them make a message that is decoded or
// encoded on a worker thread.
Value texts(int count, int tag)
{
    // The content depends only on count and tag, so a test can build the expected value a second
    // time instead of keeping it. For example, texts(2, 0) holds "item 0 of message 0, padded out"
    // and the same text for item 1, and a count of 0 gives an empty list.
    ValueList items;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        items.push_back(Value(QStringLiteral("item %1 of message %2, padded out").arg(i).arg(tag)));
    return Value(std::move(items));
}

TEST_F(MethodChannelTest, LargeAndSmallRepliesReachTheCallerInOrderOnTheUiThread)
{
    MethodChannel(platform(), "test/sizes").setMethodCallHandler([](const MethodCall& call, MethodChannel::ResultCallback result) {
        result(MethodResult::success(texts(int(call.arguments["count"].toInt()), int(call.arguments["tag"].toInt()))));
    });
    struct Received {
        int tag;
        MethodResult result;
        QThread* thread;
    };
    std::vector<Received> replies;
    const MethodChannel channel(application(), "test/sizes");
    // Small replies follow large ones, so a small one delivered as soon as it is decoded would
    // overtake its predecessor. The last count covers the empty list.
    const int counts[] = {20000, 1, 20000, 3, 0};
    for (int tag = 0; tag < 5; ++tag)
        channel.invokeMethod("give", Value(ValueMap{{Value("count"), Value(counts[tag])}, {Value("tag"), Value(tag)}}),
                             [&replies, tag](MethodResult result) {
                                 // The tag is captured by value for each call and the thread is
                                 // recorded inside the callback, so both order and thread can be
                                 // checked after the loop.
                                 replies.push_back({tag, std::move(result), QThread::currentThread()});
                             });
    runUntil([&] { return replies.size() == 5; });

    for (int tag = 0; tag < 5; ++tag) {
        EXPECT_EQ(replies[tag].tag, tag);
        ASSERT_TRUE(replies[tag].result.ok);
        EXPECT_EQ(replies[tag].result.value, texts(counts[tag], tag));
        EXPECT_EQ(replies[tag].thread, QCoreApplication::instance()->thread());
    }
}

TEST_F(MethodChannelTest, AMalformedLargeReplyIsAClearErrorAndTheNextOneStillArrives)
{
    // "cut" answers a long list with its last bytes missing.
    platform().setMessageHandler("test/cut", [](const QByteArray& message, BinaryMessenger::Reply reply) {
        const MethodCall call = MethodCodec::decodeMethodCall(message);
        QByteArray whole = MethodCodec::encodeSuccessEnvelope(texts(int(call.arguments.toInt()), 0));
        if (call.method == QLatin1String("cut"))
            whole.chop(5);
        reply(whole);
    });
    std::vector<MethodResult> results;
    const auto collect = [&results](MethodResult result) { results.push_back(std::move(result)); };
    const MethodChannel channel(application(), "test/cut");
    channel.invokeMethod("cut", Value(20000), collect);
    // Sent right behind the damaged reply, to show that a decoding failure does not block the
    // replies queued after it.
    channel.invokeMethod("whole", Value(2), collect);
    runUntil([&] { return results.size() == 2; });

    ASSERT_FALSE(results[0].ok);
    EXPECT_EQ(results[0].error.code, QString(error_code::decodeError));
    // The text must name the method and the channel as well as the decoder's reason, since the
    // caller sees nothing else of the broken reply.
    EXPECT_EQ(results[0].error.message, QStringLiteral("Malformed reply to cut on channel test/cut: message truncated"));
    ASSERT_TRUE(results[1].ok);
    EXPECT_EQ(results[1].value, texts(2, 0));
}

TEST_F(MethodChannelTest, CallsWithLargeArgumentsAreSentInOrderAndWhole)
{
    std::vector<Value> arrived;
    MethodChannel(platform(), "test/take").setMethodCallHandler([&arrived](const MethodCall& call, MethodChannel::ResultCallback result) {
        arrived.push_back(call.arguments);
        // Answers with the number of calls that have arrived so far, so call i gets i + 1 only if
        // the calls arrive in the order they were started.
        result(MethodResult::success(Value(int64_t(arrived.size()))));
    });
    // Started together: the small calls must not overtake the large ones ahead of them.
    const Value arguments[] = {texts(20000, 0), Value(1), texts(20000, 2), Value(3)};
    std::vector<QCoro::Task<Value>> calls;
    // A QCoro task starts running when it is created, so all four calls are under way before the
    // first is awaited.
    for (const Value& value : arguments)
        calls.push_back(app::invokeMethod("test/take", "take", value));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(await(std::move(calls[size_t(i)])), Value(int64_t(i + 1)));

    ASSERT_EQ(arrived.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(arrived[size_t(i)], arguments[i]) << "call " << i;
}

// --- event channels ---

class CountingStream : public StreamHandler {
public:
    // Counts the request before deciding, so a refused listen is counted too. An accepted one
    // keeps the sink for the test and sends as many events as the argument says, before the listen
    // itself has returned: 3 gives 0, 1 and 2.
    std::optional<MethodError> onListen(const Value& arguments, std::shared_ptr<EventSink> newSink) override
    {
        ++listens;
        if (arguments == Value("refuse"))
            return MethodError{"refused", "Not now", {}};
        sink = newSink;
        for (int i = 0; i < arguments.toInt(); ++i)
            sink->success(Value(i));
        return std::nullopt;
    }
    // Keeps the sink on purpose of the tests that push into a stream after it was cancelled.
    std::optional<MethodError> onCancel(const Value&) override
    {
        ++cancels;
        return std::nullopt;
    }

    int listens = 0;
    int cancels = 0;
    std::shared_ptr<EventSink> sink;
};

// Collects what one listener is given. Its callbacks hold a pointer to this object, so it must
// stay in place while the stream can still deliver.
struct Received {
    QList<Value> events;
    QList<QString> errors;
    bool done = false;

    EventChannel::Listener listener()
    {
        return {[this](const Value& v) { events << v; }, [this](const MethodError& e) { errors << e.code; },
                [this] { done = true; }};
    }
};

TEST_F(MethodChannelTest, EventsArriveInOrderUntilTheEndOfStream)
{
    auto stream = std::make_shared<CountingStream>();
    EventChannel(platform(), "test/events").setStreamHandler(stream);
    Received received;
    EventChannel(application(), "test/events").listen(Value(3), received.listener());
    runUntil([&] { return received.events.size() == 3; });
    // An error does not end the stream, so the next event must still arrive. The one pushed after
    // endOfStream() must not.
    stream->sink->error("hiccup", "Temporary");
    stream->sink->success(Value("after error"));
    stream->sink->endOfStream();
    stream->sink->success(Value("after end"));
    runUntil([&] { return received.done; });
    // The wait above ends as soon as done is set, so a stray event behind it would be missed
    // without this.
    ASSERT_TRUE(settle());

    EXPECT_EQ(received.events, (QList<Value>{Value(0), Value(1), Value(2), Value("after error")}));
    EXPECT_EQ(received.errors, (QList<QString>{"hiccup"}));
    EXPECT_EQ(stream->listens, 1);
}

TEST_F(MethodChannelTest, CancelStopsTheStream)
{
    auto stream = std::make_shared<CountingStream>();
    EventChannel(platform(), "test/events").setStreamHandler(stream);
    Received received;
    const EventChannel channel(application(), "test/events");
    channel.listen(Value(1), received.listener());
    runUntil([&] { return received.events.size() == 1; });
    channel.cancel();
    // The cancel travels to the platform as a message. Pushing before it has arrived would test a
    // stream that is still open.
    runUntil([&] { return stream->cancels == 1; });
    stream->sink->success(Value("too late"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(received.events, (QList<Value>{Value(0)}));
    // The listener that cancelled is not told that the stream has ended.
    EXPECT_FALSE(received.done);
}

TEST_F(MethodChannelTest, ARefusedListenReportsAnError)
{
    auto stream = std::make_shared<CountingStream>();
    EventChannel(platform(), "test/events").setStreamHandler(stream);
    Received received;
    EventChannel(application(), "test/events").listen(Value("refuse"), received.listener());
    // The refusal comes back through the listener's error callback, as an error during the stream
    // would.
    runUntil([&] { return !received.errors.isEmpty(); });
    EXPECT_EQ(received.errors, (QList<QString>{"refused"}));
    EXPECT_TRUE(received.events.isEmpty());
}

TEST_F(MethodChannelTest, ASecondListenReplacesTheFirstStream)
{
    auto stream = std::make_shared<CountingStream>();
    EventChannel(platform(), "test/events").setStreamHandler(stream);
    Received first;
    Received second;
    const EventChannel channel(application(), "test/events");
    // An argument of 0 makes the handler send nothing by itself, so the lists hold only what is
    // pushed by hand below.
    channel.listen(Value(0), first.listener());
    runUntil([&] { return stream->listens == 1; });
    // The second listen overwrites the handler's sink, so the first one has to be saved to push
    // into the replaced stream.
    const auto oldSink = stream->sink;
    channel.listen(Value(0), second.listener());
    runUntil([&] { return stream->listens == 2; });
    oldSink->success(Value("old"));
    stream->sink->success(Value("new"));
    runUntil([&] { return !second.events.isEmpty(); });
    ASSERT_TRUE(settle());
    // The test never calls cancel(); the one cancel counted comes from the second listen replacing
    // the first. The old sink's event must reach neither listener, although it was pushed first.
    EXPECT_EQ(stream->cancels, 1);
    EXPECT_TRUE(first.events.isEmpty());
    EXPECT_EQ(second.events, (QList<Value>{Value("new")}));
}

} // namespace
} // namespace kv::test
