// Event streams from the plug-ins: shared listening, drag reports of the window, drop zones.
#include "core/platform/drop_target_events.h"
#include "core/platform/drop_zone_tracker.h"
#include "core/platform/platform_event_stream.h"
#include "kavisto/channels/event_channel.h"
#include "core/platform/platform_channels.h"
#include "test_await.h"
#include "test_engine.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using kv::app::DropTargetEvent;

namespace {

// A plug-in's side of a test stream: counts listens and cancels, keeps the sink.
class RecordingStream final : public kv::StreamHandler {
public:
    // Returning no error accepts the listen. The sink is kept so that the test can send events
    // itself, and a sink that is set tells it that the listen has arrived.
    std::optional<kv::MethodError> onListen(const kv::Value&, std::shared_ptr<kv::EventSink> events) override
    {
        ++listens;
        sink = std::move(events);
        return std::nullopt;
    }
    std::optional<kv::MethodError> onCancel(const kv::Value&) override
    {
        // After a cancel the sink is dropped, so it is set only between a listen and its cancel.
        ++cancels;
        sink.reset();
        return std::nullopt;
    }

    int listens = 0;
    int cancels = 0;
    std::shared_ptr<kv::EventSink> sink;
};

TEST(PlatformEventStreamTest, SharesOneListenAmongSubscribersAndEndsItWithTheLast)
{
    kv::test::TestEngine engine;
    auto producer = std::make_shared<RecordingStream>();
    kv::EventChannel(engine.platformMessenger(), "test/events").setStreamHandler(producer);

    std::vector<QString> seen;
    auto first = kv::app::subscribeToPlatformEvents("test/events", [&](const kv::Value& v) { seen.push_back("1:" + v.toString()); });
    // Declared before it is assigned, because its own callback refers to it in order to cancel it.
    kv::app::EventSubscription second;
    second = kv::app::subscribeToPlatformEvents("test/events", [&](const kv::Value& v) {
        seen.push_back("2:" + v.toString());
        if (v.toString() == "b")
            second.cancel(); // leaving in the middle of a delivery
    });
    // The listen reaches the producer through the event loop, so the sink is still null right
    // after subscribing and must not be used before this wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return producer->sink != nullptr; }));
    EXPECT_EQ(producer->listens, 1);

    producer->sink->success("a");
    producer->sink->success("b");
    producer->sink->success("c");
    // Three events for two subscribers would make six entries. The second one cancels itself while
    // handling "b", after noting it, so only "1:c" follows and five remain.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 5; }));
    EXPECT_EQ(seen, (std::vector<QString>{"1:a", "2:a", "1:b", "2:b", "1:c"}));
    // The first subscriber is still there, so the producer must not have been told to stop.
    EXPECT_EQ(producer->cancels, 0);

    {
        // Moving hands the subscription over without ending it. When the block closes, the new
        // holder is destroyed, and as it was the last subscriber, this sends the one cancel.
        kv::app::EventSubscription moved = std::move(first);
        EXPECT_FALSE(first.isActive());
        EXPECT_TRUE(moved.isActive());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return producer->cancels == 1; }));
    EXPECT_EQ(producer->listens, 1);
}

// The caller owns the result. The paths are only turned into file URLs, so the files need not
// exist.
QMimeData* filesMime(const QStringList& paths)
{
    auto* mime = new QMimeData();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    mime->setUrls(urls);
    return mime;
}

// Drag events go straight to the shared engine's window, and the reports come back later through
// the event stream into a list. Tests therefore send a whole sequence first and then wait for the
// number of reports it should give.
class DropTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixed size keeps every position used in these tests inside the window.
        view().resize(800, 600);
        view().show();
        subscription = kv::app::DropTargetEvents::subscribe([this](const DropTargetEvent& e) { events.push_back(e); });
        // Messages keep their order, so after one round trip the plug-in has the listen.
        kv::test::await(kv::app::invokeMethod("kavisto/device_info", "getCpuCount"));
    }

    static QWidget& view() { return kv::test::TestEngine::shared().view(); }

    // Sends one drag step to the window as the desktop would.
    static void drag(QEvent::Type type, QPoint at, const QMimeData* mime)
    {
        // A leave carries neither position nor data, so callers pass an empty point and a null
        // pointer.
        if (type == QEvent::DragLeave) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(&view(), &leave);
        } else if (type == QEvent::Drop) {
            // sendEvent returns after the event has been handled, so an event on the stack is
            // enough. The event does not own the mime data, which stays with the caller.
            QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&view(), &drop);
        } else if (type == QEvent::DragEnter) {
            QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&view(), &enter);
        } else {
            QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&view(), &move);
        }
    }

    std::vector<DropTargetEvent> events;
    // Declared after the list its callback fills, so it is destroyed first and no report can reach
    // a list that is gone.
    kv::app::EventSubscription subscription;
};

TEST_F(DropTargetTest, ReportsEnterMoveExitAndDropWithPositionsAndLocalPaths)
{
    std::unique_ptr<QMimeData> mime(filesMime({"/photos/a.jpg", "/photos/shoot"}));
    // setUrls replaces the whole list, so the old one is read back and extended. The web address
    // must be missing from the reported paths.
    mime->setUrls(mime->urls() << QUrl("https://example.org/remote.jpg"));
    drag(QEvent::DragEnter, {10, 20}, mime.get());
    drag(QEvent::DragMove, {30, 40}, mime.get());
    drag(QEvent::DragLeave, {}, nullptr);
    drag(QEvent::DragEnter, {50, 60}, mime.get());
    drag(QEvent::Drop, {70, 80}, mime.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 5; }));

    using Kind = DropTargetEvent::Kind;
    const std::vector<Kind> kinds{Kind::enter, Kind::move, Kind::exit, Kind::enter, Kind::drop};
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(events[i].kind, kinds[i]) << i;
    EXPECT_EQ(events[0].position, QPointF(10, 20));
    // Where the desktop puts the window is not known, so the global position is computed from the
    // window instead of being written out.
    EXPECT_EQ(events[0].globalPosition, QPointF(view().mapToGlobal(QPoint(10, 20))));
    EXPECT_EQ(events[1].position, QPointF(30, 40));
    EXPECT_EQ(events[4].position, QPointF(70, 80));
    EXPECT_EQ(events[4].paths, (QStringList{"/photos/a.jpg", "/photos/shoot"}));
}

TEST_F(DropTargetTest, IgnoresDragsWithoutLocalFiles)
{
    QMimeData text;
    text.setText("just words");
    // Built here rather than through drag(), because the test needs the event afterwards to see
    // whether the window accepted it.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    drag(QEvent::DragLeave, {}, nullptr);

    // A marker drag shows that nothing from the refused one was still on its way.
    std::unique_ptr<QMimeData> mime(filesMime({"/photos/a.jpg"}));
    drag(QEvent::DragEnter, {1, 1}, mime.get());
    drag(QEvent::DragLeave, {}, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 2; }));
    // Reports keep their order, so one from the text drag would arrive before the marker's two and
    // show up as an extra entry or a wrong kind.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, DropTargetEvent::Kind::enter);
    EXPECT_EQ(events[1].kind, DropTargetEvent::Kind::exit);
}

TEST_F(DropTargetTest, DropZoneSeesOnlyDragsOverItsOwnArea)
{
    auto* zone = new QWidget(&view());
    // The zone covers x from 100 to 299 and y from 100 to 199 of the window, so (150, 150) lies
    // inside while (10, 10) and (500, 500) lie outside.
    zone->setGeometry(100, 100, 200, 100);
    zone->show();
    std::vector<QString> zoneEvents;
    kv::app::DropZoneTracker tracker(zone, {
        [&](bool inside) { zoneEvents.push_back(inside ? "hover" : "leave"); },
        [&](const QStringList& paths) { zoneEvents.push_back("drop " + paths.join(',')); },
    });

    std::unique_ptr<QMimeData> mime(filesMime({"/photos/a.jpg"}));
    drag(QEvent::DragEnter, {10, 10}, mime.get());   // outside
    drag(QEvent::DragMove, {150, 150}, mime.get());  // inside
    drag(QEvent::DragMove, {160, 150}, mime.get());  // still inside
    drag(QEvent::DragMove, {500, 500}, mime.get());  // outside again
    drag(QEvent::Drop, {500, 500}, mime.get());      // dropped outside: nothing
    drag(QEvent::DragEnter, {150, 150}, mime.get()); // inside
    drag(QEvent::DragLeave, {}, nullptr);
    drag(QEvent::DragEnter, {150, 150}, mime.get());
    drag(QEvent::Drop, {150, 150}, mime.get());
    // The fixture's own subscription sees all nine steps, so it tells when the sequence is
    // through, even for steps the zone must not report.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 9; }));
    // Nine steps give six entries: moving within the zone adds nothing, the enter and the drop
    // outside add nothing, and a drop inside ends the hover without a "leave".
    EXPECT_EQ(zoneEvents, (std::vector<QString>{"hover", "leave", "hover", "leave", "hover", "drop /photos/a.jpg"}));
    // The parent is the shared window, which outlives this test, so the zone would otherwise stay
    // on it during later tests.
    delete zone;
}

} // namespace

// Google Test runs suites whose names end in DeathTest before the others.
TEST(PlatformEventStreamDeathTest, ASubscriptionThatAStaticHoldsEndsWithTheProcess)
{
    // The services live in a static registry, so a process that ends by exit() (Qt's on losing
    // its display) cancels their subscriptions while the statics go. The messenger they unhook
    // from was made after the registry, so it would be gone first.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, so its statics do not touch the other tests. Exit code 3
    // must come through unchanged: a crash while the held subscription is destroyed would end the
    // child with a signal or another code.
    EXPECT_EXIT(
        {
            static std::optional<kv::app::EventSubscription> held;
            static auto* engine = new kv::test::TestEngine; // never ended, as an engine at exit()
            auto producer = std::make_shared<RecordingStream>();
            kv::EventChannel(engine->platformMessenger(), "test/exit-events").setStreamHandler(producer);
            held = kv::app::subscribeToPlatformEvents("test/exit-events", [](const kv::Value&) {});
            std::exit(3);
        },
        testing::ExitedWithCode(3), "");
}
