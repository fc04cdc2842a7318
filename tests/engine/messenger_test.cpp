#include "engine_fixture.h"

#include <QThread>

#include <thread>

namespace kv::test {
namespace {

using MessengerTest = EngineFixture;

enum class Direction { ApplicationToPlatform, PlatformToApplication };

class MessengerDirections : public EngineFixture, public ::testing::WithParamInterface<Direction> {
protected:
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
    EXPECT_TRUE(replies.isEmpty());
    runUntil([&] { return replies.size() == 3; });
    EXPECT_FALSE(repliedInsideSend);
    EXPECT_EQ(received, (QList<QByteArray>{"one", "two", "three"}));
    EXPECT_EQ(replies, (QList<QByteArray>{"re:one", "re:two", "re:three"}));
}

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
    sender().send("test/twice", QByteArray(), [&](const QByteArray& reply) { replies << reply; });
    runUntil([&] { return replies.size() == 2; });
    QTest::qWait(20);
    EXPECT_EQ(replies, (QList<QByteArray>{"first", "first"}));
}

TEST_P(MessengerDirections, RemovedHandlerNoLongerAnswers)
{
    int calls = 0;
    receiver().setMessageHandler("test/gone", [&calls](const QByteArray&, BinaryMessenger::Reply reply) {
        ++calls;
        reply({});
    });
    receiver().setMessageHandler("test/gone", {});
    std::optional<MethodResult> result;
    sender().send("test/gone", QByteArray("x"), [&](const QByteArray& reply) { result = MethodCodec::decodeEnvelope(reply); });
    runUntil([&] { return result.has_value(); });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(result->error.code, QStringLiteral("no-handler"));
}

INSTANTIATE_TEST_SUITE_P(BothSides, MessengerDirections,
                         ::testing::Values(Direction::ApplicationToPlatform, Direction::PlatformToApplication),
                         [](const auto& info) {
                             return info.param == Direction::ApplicationToPlatform ? "ApplicationToPlatform"
                                                                                    : "PlatformToApplication";
                         });

TEST_F(MessengerTest, RepliesFromWorkerThreadsArriveOnTheUiThread)
{
    platform().setMessageHandler("test/worker", [](const QByteArray& message, BinaryMessenger::Reply reply) {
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
    EXPECT_EQ(replyThread, QCoreApplication::instance()->thread());
}

TEST_F(MessengerTest, AHandlerMayRemoveItselfWhileRunning)
{
    int calls = 0;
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
    original[0] = 'X';
    runUntil([&] { return !echoed.isEmpty(); });
    EXPECT_EQ(seen, QByteArray("payload"));
    EXPECT_EQ(echoed, QByteArray("payload"));
}

TEST_F(MessengerTest, PendingRepliesAreDroppedWhenTheEngineEnds)
{
    bool replied = false;
    {
        Engine shortLived;
        shortLived.platformMessenger().setMessageHandler("test/late", [](const QByteArray&, BinaryMessenger::Reply reply) {
            reply("late");
        });
        const KvEngineApi* api = shortLived.api();
        api->send(api->engine, "test/late", nullptr, 0,
                  [](const uint8_t*, size_t, void* flag) { *static_cast<bool*>(flag) = true; }, &replied);
    }
    QTest::qWait(20);
    EXPECT_FALSE(replied);
}

} // namespace
} // namespace kv::test
