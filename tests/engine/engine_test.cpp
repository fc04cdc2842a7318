/*
 * Checks an engine from outside: plug-in registration through a view, lifecycle messages reaching
 * the application, and the search for and loading of the application library. Tests based on the
 * fixture use its engine, which is installed for the application while they run; the others create
 * what they need themselves. Lifecycle texts are encoded with the standard codec, so the handlers
 * here decode them before comparing. Messages sent while the loop is idle need runUntil() before
 * they can be checked.
 */
#include "engine_fixture.h"

#include "kavisto/engine/engine_view_controller.h"
#include "kavisto/engine/lifecycle_bridge.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace kv::test {
namespace {

using EngineTest = EngineFixture;

// The names are requested in reverse alphabetical order, so the expected list can only come from
// the order of the requests. Asking for b_plugin a second time must return the same registrar and
// add no third entry.
TEST(PluginRegistry, OneRegistrarPerNameInRequestOrder)
{
    EngineViewController view;
    PluginRegistry& registry = view;
    PluginRegistrar& first = registry.registrarForPlugin("b_plugin");
    PluginRegistrar& second = registry.registrarForPlugin("a_plugin");
    PluginRegistrar& again = registry.registrarForPlugin("b_plugin");

    EXPECT_EQ(&first, &again);
    EXPECT_NE(&first, &second);
    EXPECT_EQ(first.pluginName(), QStringLiteral("b_plugin"));
    EXPECT_EQ(view.engine().registeredPlugins(), (QStringList{"b_plugin", "a_plugin"}));
    EXPECT_EQ(&first.messenger(), &view.engine().platformMessenger());
    EXPECT_EQ(first.view(), &view);
    EXPECT_EQ(view.engine().api()->root_widget, &view);
}

TEST_F(EngineTest, ForwardsLifecycleStates)
{
    QStringList received;
    application().setMessageHandler(kLifecycleChannel, [&received](const QByteArray& message, BinaryMessenger::Reply reply) {
        received << StandardCodec::instance().decode(message).toString();
        reply({});
    });
    // All four states are sent before the loop turns, so the list checked below also shows that
    // queued states keep their order.
    for (Qt::ApplicationState state : {Qt::ApplicationActive, Qt::ApplicationInactive, Qt::ApplicationHidden,
                                       Qt::ApplicationSuspended})
        engine.sendLifecycleState(lifecycleStateText(state));
    runUntil([&] { return received.size() == 4; });
    EXPECT_EQ(received, (QStringList{"AppLifecycleState.resumed", "AppLifecycleState.inactive",
                                     "AppLifecycleState.hidden", "AppLifecycleState.paused"}));

    // The loop is ending when the application detaches, so that one arrives at once.
    engine.sendLifecycleState(lifecycleDetachedText());
    EXPECT_EQ(received.size(), 5);
    EXPECT_EQ(received.last(), QStringLiteral("AppLifecycleState.detached"));
}

TEST_F(EngineTest, QuittingTheLoopDetachesTheApplication)
{
    QStringList received;
    application().setMessageHandler(kLifecycleChannel, [&received](const QByteArray& message, BinaryMessenger::Reply reply) {
        received << StandardCodec::instance().decode(message).toString();
        reply({});
    });
    // quit() has no effect before exec() is running, so it is queued as a zero timer that fires in
    // the first turn of the loop.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // Only the presence of the detached state is checked, so other states sent around it do not
    // fail the test.
    EXPECT_TRUE(received.contains(QStringLiteral("AppLifecycleState.detached"))) << received.join(", ").toStdString();
}

TEST(EngineLoader, MissingOrForeignLibrariesFailWithOneClearMessage)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A real shared library that is not the application: it has no entry point.
    const QString foreign = folder.filePath("libApp.so");
    // The copy takes the application library's file name, so that only its missing entry point can
    // make the load fail.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/libkv_test_not_an_app.so", foreign));

    struct Case {
        QString path;
        std::string message;
    };
    const Case cases[] = {
        {folder.filePath("missing/libApp.so"), "kavisto: cannot load the application library"},
        {foreign, "has no entry point kavisto_app_main"},
    };
    for (const Case& c : cases) {
        Engine engine;
        ::testing::internal::CaptureStderr();
        const int status = engine.runApplication(c.path);
        // The captured text is taken back before the expectations run, so that their own failure
        // output is not swallowed.
        const std::string error = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(status, 0);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(EngineLoader, LooksNextToTheExecutableThenInTheInstalledLibraryFolder)
{
    const QDir executableDir(QCoreApplication::applicationDirPath());
    const QStringList candidates = Engine::applicationLibraryCandidates();
    ASSERT_EQ(candidates.size(), 2);
    EXPECT_EQ(candidates[0], QDir::cleanPath(executableDir.filePath("libApp.so")));
    EXPECT_TRUE(candidates[1].endsWith("/kavisto/libApp.so")) << candidates[1].toStdString();
    // A relative path that starts with ../ shows that the second candidate lies outside the
    // executable's folder, as /opt/x/lib/kavisto/libApp.so does for an executable in /opt/x/bin.
    EXPECT_TRUE(executableDir.relativeFilePath(candidates[1]).startsWith("../")) << candidates[1].toStdString();
}

} // namespace
} // namespace kv::test
