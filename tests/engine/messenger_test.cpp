/*
 * Exercises raw byte messages between the application and platform sides of an engine: order, late
 * and repeated answers, missing handlers, threads, copies, and the end of the engine. Scenarios
 * that must hold both ways run once per direction, with sender and receiver swapped; the rest fix
 * one direction or call the engine's C interface directly. A send only queues work, so a test
 * turns the loop with runUntil() and then uses settle() where a surplus reply could still turn up.
 * Callbacks write into locals of the test, so expected replies have to be awaited before those go
 * out of scope.
 */
#include "engine_fixture.h"

#include "kavisto/channels/kept_copies.h"

#include <QThread>

#include <thread>

namespace kv::test {
namespace {

using MessengerTest = EngineFixture;

enum class Direction { ApplicationToPlatform, PlatformToApplication };

// WithParamInterface is mixed in because EngineFixture already derives from testing::Test;
// TestWithParam would bring in a second copy of that base.
class MessengerDirections : public EngineFixture, public ::testing::WithParamInterface<Direction> {
protected:
    // Must stay the opposite of receiver() for each parameter, since a handler set on one side
    // answers messages sent from the other.
    BinaryMessenger& sender() { return GetParam() == Direction::ApplicationToPlatform ? application() : platform(); }
    BinaryMessenger& receiver() { return GetParam() == Direction::ApplicationToPlatform ? platform() : application(); }
};

TEST_P(MessengerDirections, RepliesArriveInOrderAndNeverInsideSend)
{
    QList<QByteArray> received;
    receiver().setMessageHandler("test/echo", [&received](const QByteArray& message, BinaryMessenger::Reply reply) {
        received << message;
        reply("re:" + message);
    });
    QList<QByteArray> replies;
    // True only while send() is on the stack. A callback run from within send() would see it set
    // and leave repliedInsideSend true for the rest of the test.
    bool sending = false;
    bool repliedInsideSend = false;
    for (const char* text : {"one", "two", "three"}) {
        sending = true;
        sender().send("test/echo", QByteArray(text), [&](const QByteArray& reply) {
            repliedInsideSend |= sending;
            replies << reply;
        });
        sending = false;
    }
    // The loop has not turned since the first send, so neither handler nor callback may have
    // produced anything yet.
    EXPECT_TRUE(replies.isEmpty());
    runUntil([&] { return replies.size() == 3; });
    EXPECT_FALSE(repliedInsideSend);
    EXPECT_EQ(received, (QList<QByteArray>{"one", "two", "three"}));
    EXPECT_EQ(replies, (QList<QByteArray>{"re:one", "re:two", "re:three"}));
}

// A missing handler is reported through the ordinary reply callback as an error envelope, so a
// caller that waits for an answer is not left hanging. The message has to name the channel.
TEST_P(MessengerDirections, UnknownChannelGetsANoHandlerError)
{
    std::optional<MethodResult> result;
    sender().send("nobody/listens", QByteArray("x"), [&](const QByteArray& reply) {
        result = MethodCodec::decodeEnvelope(reply);
    });
    runUntil([&] { return result.has_value(); });
    ASSERT_FALSE(result->ok);
    EXPECT_EQ(result->error.code, QStringLiteral("no-handler"));
    EXPECT_TRUE(result->error.message.contains(QStringLiteral("nobody/listens")));
}

TEST_P(MessengerDirections, AHandlerThatDropsItsReplyStillAnswers)
{
    // The reply object is destroyed unanswered when the handler returns, and the sender is then
    // expected to get a no-reply error.
    receiver().setMessageHandler("test/silent", [](const QByteArray&, BinaryMessenger::Reply) {});
    std::optional<MethodResult> result;
    sender().send("test/silent", QByteArray("x"), [&](const QByteArray& reply) { result = MethodCodec::decodeEnvelope(reply); });
    runUntil([&] { return result.has_value(); });
    ASSERT_FALSE(result->ok);
    EXPECT_EQ(result->error.code, QStringLiteral("no-reply"));
}

TEST_P(MessengerDirections, OnlyTheFirstReplyCounts)
{
    receiver().setMessageHandler("test/twice", [](const QByteArray&, BinaryMessenger::Reply reply) {
        reply("first");
        reply("second");
    });
    QList<QByteArray> replies;
    sender().send("test/twice", QByteArray(), [&](const QByteArray& reply) { replies << reply; });
    // With two sends, a second answer that slipped through would show either as a third entry or
    // as "second" in the place of the other message's reply.
    sender().send("test/twice", QByteArray(), [&](const QByteArray& reply) { replies << reply; });
    runUntil([&] { return replies.size() == 2; });
    ASSERT_TRUE(settle());
    EXPECT_EQ(replies, (QList<QByteArray>{"first", "first"}));
}

TEST_P(MessengerDirections, RemovedHandlerNoLongerAnswers)
{
    int calls = 0;
    receiver().setMessageHandler("test/gone", [&calls](const QByteArray&, BinaryMessenger::Reply reply) {
        ++calls;
        reply({});
    });
    // An empty function removes the handler. The counter proves that the old one is not run, and
    // the error code that the channel counts as unhandled again.
    receiver().setMessageHandler("test/gone", {});
    std::optional<MethodResult> result;
    sender().send("test/gone", QByteArray("x"), [&](const QByteArray& reply) { result = MethodCodec::decodeEnvelope(reply); });
    runUntil([&] { return result.has_value(); });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(result->error.code, QStringLiteral("no-handler"));
}

// Kept by a handler, answered later from outside any handler: no turn of the loop is needed.
TEST_P(MessengerDirections, AReplyAnsweredLaterOnTheUiThreadArrivesAtOnce)
{
    BinaryMessenger::Reply held;
    receiver().setMessageHandler("test/later", [&held](const QByteArray&, BinaryMessenger::Reply reply) {
        held = std::move(reply);
    });
    QList<QByteArray> replies;
    sender().send("test/later", QByteArray("x"), [&](const QByteArray& reply) { replies << reply; });
    runUntil([&] { return bool(held); });
    // Lets everything already queued run first, so that nothing stands ahead of the answer given
    // next.
    ASSERT_TRUE(settle());
    held("answer");
    // Checked without turning the loop after the answer, which is what shows that the callback ran
    // inside the call to held.
    EXPECT_EQ(replies, (QList<QByteArray>{"answer"}));
    ASSERT_TRUE(settle());
}

// Covers the two limits on immediate answers. One given while an earlier reply is still queued
// must wait behind it, and one given inside a reply callback must wait until that callback has
// returned.
TEST_P(MessengerDirections, AReplyAtOnceNeitherOvertakesQueuedRepliesNorRunsInsideAnother)
{
    QList<BinaryMessenger::Reply> held;
    receiver().setMessageHandler("test/held", [&held](const QByteArray&, BinaryMessenger::Reply reply) {
        held << std::move(reply);
    });
    receiver().setMessageHandler("test/echo", [](const QByteArray& message, BinaryMessenger::Reply reply) {
        reply(message);
    });
    QList<QByteArray> replies;
    int inCallback = 0;
    bool nested = false;
    // The counter is above zero exactly while a callback is on the stack. Answering held[1]
    // happens between the increment and the decrement, so a callback run straight from there would
    // find it at 1 and set nested.
    const auto record = [&](const QByteArray& reply) {
        nested |= inCallback > 0;
        ++inCallback;
        replies << reply;
        // Answering another kept reply from inside a reply's callback.
        if (reply == "second" && held.size() > 1)
            held[1]("third");
        --inCallback;
    };
    sender().send("test/held", QByteArray(), record);
    sender().send("test/held", QByteArray(), record);
    runUntil([&] { return held.size() == 2; });
    ASSERT_TRUE(settle());

    // The echo's reply is answered inside its handler and waits in the queue; the kept reply is
    // answered after that handler has run but before the queue has.
    sender().send("test/echo", QByteArray("first"), record);
    // Posted after the echo message, so its handler runs first and queues "first". This call then
    // answers "second", whose callback answers "third", giving the order expected below.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&held] { held[0]("second"); }, Qt::QueuedConnection);
    runUntil([&] { return replies.size() == 3; });
    EXPECT_EQ(replies, (QList<QByteArray>{"first", "second", "third"}));
    EXPECT_FALSE(nested);
}

INSTANTIATE_TEST_SUITE_P(BothSides, MessengerDirections,
                         ::testing::Values(Direction::ApplicationToPlatform, Direction::PlatformToApplication),
                         [](const auto& info) {
                             // GoogleTest appends this text to the test name, so it must be unique
                             // and hold only letters, digits and underscores.
                             return info.param == Direction::ApplicationToPlatform ? "ApplicationToPlatform"
                                                                                    : "PlatformToApplication";
                         });

// Compares the addresses at which the handler sees two large messages. The second is 1000 bytes
// longer, so reuse must not depend on equal sizes.
TEST_F(MessengerTest, ALargeMessageFromTheApplicationComesIntoTheMemoryOfTheLastOne)
{
    const qsizetype size = KeptCopies::kKeptFrom * 8;
    const char* received = nullptr;
    platform().setMessageHandler("test/large", [&received](const QByteArray& message, BinaryMessenger::Reply reply) {
        // Only the address is kept for comparison; the bytes are not read through it after the
        // handler returns.
        received = message.constData();
        reply(QByteArray("ok"));
    });
    const auto sendAndWait = [&](const QByteArray& message) {
        bool answered = false;
        application().send("test/large", message, [&answered](const QByteArray&) { answered = true; });
        // Waiting for the answer makes sure the first message has been handled before the next one
        // is sent, as its memory could not be reused while still in use.
        runUntil([&answered] { return answered; });
        return received;
    };
    const char* first = sendAndWait(QByteArray(size, 'a'));
    // Memory the first copy let go of would be taken here.
    const QByteArray elsewhere(size, 'x');
    EXPECT_EQ(sendAndWait(QByteArray(size + 1000, 'b')), first);
}

TEST_F(MessengerTest, RepliesFromWorkerThreadsArriveOnTheUiThread)
{
    platform().setMessageHandler("test/worker", [](const QByteArray& message, BinaryMessenger::Reply reply) {
        // Message and reply are captured by value because the detached thread can outlive the
        // handler call that started it.
        std::thread([message, reply] { reply(message + "!"); }).detach();
    });
    QByteArray answer;
    QThread* replyThread = nullptr;
    application().send("test/worker", QByteArray("done"), [&](const QByteArray& reply) {
        answer = reply;
        replyThread = QThread::currentThread();
    });
    runUntil([&] { return !answer.isEmpty(); });
    EXPECT_EQ(answer, QByteArray("done!"));
    // The application object belongs to the thread that created it, so its thread stands for the
    // UI thread here.
    EXPECT_EQ(replyThread, QCoreApplication::instance()->thread());
}

TEST_F(MessengerTest, AHandlerMayRemoveItselfWhileRunning)
{
    int calls = 0;
    // The handler replaces its own registration and then still uses its reply, so the function
    // being run has to stay alive until it returns. Message "b" was sent before the removal but is
    // delivered after it, and so gets a no-handler error.
    application().setMessageHandler("test/once", [this, &calls](const QByteArray&, BinaryMessenger::Reply reply) {
        ++calls;
        application().setMessageHandler("test/once", {});
        reply("ok");
    });
    QList<QByteArray> replies;
    platform().send("test/once", QByteArray("a"), [&](const QByteArray& reply) { replies << reply; });
    platform().send("test/once", QByteArray("b"), [&](const QByteArray& reply) { replies << reply; });
    runUntil([&] { return replies.size() == 2; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(replies.first(), QByteArray("ok"));
    EXPECT_EQ(MethodCodec::decodeEnvelope(replies.last()).error.code, QStringLiteral("no-handler"));
}

TEST_F(MessengerTest, MessagesCrossAsCopies)
{
    QByteArray seen;
    platform().setMessageHandler("test/copy", [&seen](const QByteArray& message, BinaryMessenger::Reply reply) {
        seen = message;
        reply(message);
    });
    QByteArray original("payload");
    QByteArray echoed;
    application().send("test/copy", original, [&](const QByteArray& reply) { echoed = reply; });
    // Changed after send() has returned but before the loop delivers. A message that merely
    // pointed into this buffer would arrive as "Xayload".
    original[0] = 'X';
    runUntil([&] { return !echoed.isEmpty(); });
    EXPECT_EQ(seen, QByteArray("payload"));
    EXPECT_EQ(echoed, QByteArray("payload"));
}

// The application frees what waits for a reply only in its callback, so the engine answers
// every callback once, at the latest when it ends.
TEST_F(MessengerTest, PendingRepliesAreAnsweredOnceWhenTheEngineEnds)
{
    QList<QByteArray> replies;
    // A lambda without captures converts to the plain function pointer that the C interface takes,
    // so the list comes in through the user pointer given to send. The bytes are copied at once,
    // as the callback receives only a pointer and a size.
    const KvReplyCallback record = [](const uint8_t* data, size_t size, void* list) {
        *static_cast<QList<QByteArray>*>(list) << QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    };
    // Declared outside the block so that it outlives the engine and can be answered after its end.
    BinaryMessenger::Reply held;
    {
        Engine shortLived;
        // One held by its handler past the end, one still queued at the end.
        shortLived.platformMessenger().setMessageHandler("test/held", [&held](const QByteArray&, BinaryMessenger::Reply reply) {
            held = std::move(reply);
        });
        shortLived.platformMessenger().setMessageHandler("test/late", [](const QByteArray&, BinaryMessenger::Reply reply) {
            reply("late");
        });
        const KvEngineApi* api = shortLived.api();
        api->send(api->engine, "test/held", nullptr, 0, record, &replies);
        runUntil([&] { return bool(held); });
        // The loop does not turn again before the block ends, so this message is still queued when
        // the engine is destroyed, while the first one has already reached its handler.
        api->send(api->engine, "test/late", nullptr, 0, record, &replies);
        EXPECT_TRUE(replies.isEmpty());
    }
    // Both answers came from the engine's destruction, as no loop turn follows the block. The
    // "late" handler therefore never got to answer.
    ASSERT_EQ(replies.size(), 2);
    for (const QByteArray& reply : replies) {
        const MethodResult result = MethodCodec::decodeEnvelope(reply);
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.error.code, error_code::engineEnded);
    }
    // This reply was already answered with the engine-ended error, so answering it now must not
    // call the callback a third time.
    held("too late");
    ASSERT_TRUE(settle());
    EXPECT_EQ(replies.size(), 2);
}

// The channel is taken by value so that the coroutine's frame holds its own copy after the
// caller's temporary is gone. The target of code must outlive the task, which writes to it when
// the call ends.
QCoro::Task<void> callAndKeepTheCode(QString channel, std::optional<QString>* code)
{
    try {
        co_await app::invokeMethod(channel, QStringLiteral("wait"));
        *code = QStringLiteral("answered");
    } catch (const app::PlatformException& error) {
        *code = error.code();
    }
}

TEST_F(MessengerTest, CallsPendingWhenTheEngineEndsFailAndLeaveNothingWaiting)
{
    // Compared with the starting count rather than with zero, so that calls left pending elsewhere
    // in the process do not matter.
    const int pendingBefore = app::pendingReplyCount();
    std::optional<QString> code;
    std::optional<QCoro::Task<void>> call;
    {
        Engine shortLived;
        app::installEngine(shortLived.api());
        int received = 0;
        // Declared after the engine and so destroyed before it, which drops the kept reply
        // unanswered. The call is still expected to end with the engine-ended code and not with
        // no-reply.
        BinaryMessenger::Reply held;
        shortLived.platformMessenger().setMessageHandler("test/held", [&](const QByteArray&, BinaryMessenger::Reply reply) {
            ++received;
            held = std::move(reply);
        });
        call.emplace(callAndKeepTheCode(QStringLiteral("test/held"), &code));
        runUntil([&] { return received == 1; });
        EXPECT_EQ(app::pendingReplyCount(), pendingBefore + 1);
        // Puts the fixture's engine back before shortLived is destroyed, so that the application
        // is not left with the interface of an engine that is gone.
        app::installEngine(engine.api());
    }
    // No loop turn comes between the engine's end and this check, so the coroutine must have been
    // resumed and finished during the destruction.
    EXPECT_TRUE(call->isReady());
    EXPECT_EQ(code, QString(error_code::engineEnded));
    EXPECT_EQ(app::pendingReplyCount(), pendingBefore);
}

} // namespace
} // namespace kv::test
