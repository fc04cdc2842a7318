/*
 * Builds the real main window inside the test process and checks how it is assembled, sized and
 * closed. Plug-in registration happens while the window is constructed, so one test captures Qt's
 * messages around the constructor and compares them with the engine's own list. The last test runs
 * the application's event loop until closing the window ends it. Message handler and quit setting
 * belong to the whole process, so the tests that change them set them again afterwards.
 */
#include "app_delegate.h"
#include "main_engine_window.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

namespace kv::host {
namespace {

const QStringList kPluginOrder{"document_store", "connectivity", "drop_target", "device_info", "file_picker",
                               "file_selector", "cloud_core", "file_storage", "package_info", "standard_dirs",
                               "share_sheet", "key_value_store", "url_launcher"};

// Global because Qt's message handler is a plain function pointer and cannot carry a capture.
QStringList g_messages;

void collectMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages << message;
}

TEST(MainEngineWindow, RegistersTheThirteenPluginsOnceInOrder)
{
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&collectMessages);
    MainEngineWindow window;
    qInstallMessageHandler(previous);

    EXPECT_EQ(window.viewController().engine().registeredPlugins(), kPluginOrder);
    QStringList registrationLines;
    for (const QString& message : g_messages) {
        if (message.startsWith(QStringLiteral("Registered plug-in ")))
            registrationLines << message;
    }
    QStringList expected;
    for (int i = 0; i < kPluginOrder.size(); ++i)
        expected << QStringLiteral("Registered plug-in %1/13: %2").arg(i + 1).arg(kPluginOrder[i]);
    // Comparing whole lists catches a missing, repeated or misplaced line at once.
    EXPECT_EQ(registrationLines, expected);
}

TEST(MainEngineWindow, HostsTheEngineViewInATitledWindow)
{
    MainEngineWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kavisto"));
    EXPECT_EQ(window.size(), initialWindowSize(window.screen()->availableGeometry().size()));
    EXPECT_EQ(window.centralWidget(), &window.viewController());
    EXPECT_EQ(window.viewController().engine().view(), &window.viewController());
}

TEST(MainEngineWindow, TheFirstWindowFitsTheScreen)
{
    // Width and height are limited separately, to 1280 and 800: 1024 x 900 gives 1024 x 800,
    // without keeping a ratio.
    const struct {
        QSize available;
        QSize expected;
    } cases[] = {
        {{2560, 1440}, {1280, 800}},
        {{1440, 900}, {1280, 800}},
        {{960, 640}, {960, 640}},
        {{1024, 900}, {1024, 800}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(initialWindowSize(c.available), c.expected) << c.available.width() << "x" << c.available.height();
    }
}

TEST(AppDelegate, ClosingTheLastWindowEndsTheLoopWithStatusZero)
{
    AppDelegate delegate;
    EXPECT_TRUE(delegate.applicationShouldTerminateAfterLastWindowClosed());
    EXPECT_TRUE(delegate.applicationSupportsSecureRestorableState());

    delegate.attach(*qApp);
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
    MainEngineWindow window;
    window.show();
    // The zero timer fires only inside exec(), so the close cannot come before the loop is
    // running.
    QTimer::singleShot(0, &window, &QWidget::close);
    QTimer safety;
    safety.setSingleShot(true);
    // If closing does not end the loop, this does after 30 seconds, and status 99 fails the check
    // below.
    QObject::connect(&safety, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    safety.start(30000);
    const int status = QCoreApplication::exec();
    // Otherwise a window closed in a later test could end that test's loop.
    QApplication::setQuitOnLastWindowClosed(false);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace kv::host
