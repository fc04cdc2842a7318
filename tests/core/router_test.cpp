/*
 * Drives a router holding two bare routes and two that share a shell, and checks which pages exist
 * after each move, through its accessors and the widget tree. The page builder names each label
 * after its path, so a test can tell pages apart by object name or text. A page that was left goes
 * by deferred delete, so the tests flush those deletes, or wait for the fade to end, before they
 * check that it is gone.
 */
#include "core/router/router.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kv::core;

namespace {

// The label shows the path unless the payload holds a QString. The pointer form of any_cast gives
// null for an empty payload or another type instead of throwing, so a route reached without a
// payload still gets a page.
QWidget* labelPage(const RouteContext& context, const QString& name)
{
    auto* page = new QLabel(name, context.parent);
    page->setObjectName(name);
    if (const auto* title = std::any_cast<QString>(&context.payload))
        page->setText(*title);
    return page;
}

QWidget* shellPage(QWidget* child, QWidget* parent)
{
    auto* shell = new QWidget(parent);
    shell->setObjectName("shell");
    auto* layout = new QVBoxLayout(shell);
    auto* menuBar = new QWidget(shell);
    menuBar->setObjectName("menuBar");
    layout->addWidget(menuBar);
    // The layout belongs to the shell, so adding the page makes it a child of the shell, whatever
    // parent it was built with.
    layout->addWidget(child);
    return shell;
}

class RouterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        router.setAnimationsEnabled(false);
        // Each builder copies the pointer, not the text; that holds because the paths are string
        // literals, which outlive the loop and the router.
        for (const char* path : {"/", "/login"})
            router.addRoute({path, [path](const RouteContext& c) { return labelPage(c, path); }});
        ShellRoute shell{shellPage, {}};
        for (const char* path : {"/home", "/project-detail"})
            shell.children.push_back(
                {path, [path](const RouteContext& c) { return labelPage(c, path); }, PageTransition::FadeThrough});
        router.addShellRoute(std::move(shell));
        window.setLayout(new QVBoxLayout);
        window.layout()->addWidget(router.view());
        window.resize(800, 600);
    }
    // Runs the pending deleteLater calls at once. A plain processEvents leaves deferred deletes
    // alone, so it would not do here.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Members are destroyed in reverse order, so the router goes first, while the window that took
    // its view as a child still exists.
    QWidget window;
    Router router;
};

} // namespace

TEST_F(RouterTest, ShellPagesHaveTheMenuBarAndOthersDoNot)
{
    struct Case {
        QString location;
        bool inShell;
    };
    // The order alternates, so every step after the first crosses the shell's edge: in at "/home",
    // out at "/login", in again at "/project-detail".
    const Case cases[] = {{"/", false}, {"/home", true}, {"/login", false}, {"/project-detail", true}};
    for (const Case& c : cases) {
        router.go(c.location);
        EXPECT_EQ(router.location(), c.location);
        ASSERT_NE(router.currentPage(), nullptr);
        EXPECT_EQ(router.currentPage()->objectName(), c.location);
        EXPECT_EQ(router.currentShell() != nullptr, c.inShell) << c.location.toStdString();
        flushDeletes(); // the page that was left goes at the next turn of the loop
        EXPECT_EQ(router.view()->findChild<QWidget*>("menuBar") != nullptr, c.inShell) << c.location.toStdString();
    }
}

TEST_F(RouterTest, GoingReplacesTheStackAndBuildsPagesAnew)
{
    router.go("/project-detail", QString("Wedding"));
    QPointer<QWidget> first = router.currentPage();
    QPointer<QWidget> shell = router.currentShell();
    EXPECT_EQ(qobject_cast<QLabel*>(first.data())->text(), "Wedding");

    router.go("/home");
    router.go("/project-detail", QString("Portrait"));
    flushDeletes();
    EXPECT_TRUE(first.isNull()) << "the old page is gone, not kept below";
    EXPECT_FALSE(shell.isNull()) << "moving inside the shell keeps the shell";
    EXPECT_EQ(qobject_cast<QLabel*>(router.currentPage())->text(), "Portrait");
    // The shell holds no label of its own, so a count of one means that only the current page is
    // left.
    EXPECT_EQ(router.view()->findChildren<QLabel*>().size(), 1);

    router.go("/login");
    flushDeletes();
    EXPECT_TRUE(shell.isNull());
    EXPECT_EQ(router.view()->findChildren<QLabel*>().size(), 1);
}

TEST_F(RouterTest, UnknownLocationsChangeNothing)
{
    router.go("/");
    router.go("/nowhere");
    EXPECT_EQ(router.location(), "/");
}

TEST_F(RouterTest, TransitionsLeaveTheNewPageInPlaceAndRemoveTheOldOne)
{
    router.setAnimationsEnabled(true);
    window.show();
    router.go("/");
    QPointer<QWidget> splash = router.currentPage();
    router.go("/home");
    QPointer<QWidget> home = router.currentPage();
    EXPECT_FALSE(splash.isNull()) << "the page that was left fades out under the new one";
    EXPECT_NE(home->graphicsEffect(), nullptr);

    (void)QTest::qWaitFor([&] { return splash.isNull(); }, 2000);
    EXPECT_TRUE(splash.isNull());
    (void)QTest::qWaitFor([&] { return home->graphicsEffect() == nullptr; }, 2000);
    EXPECT_EQ(home->graphicsEffect(), nullptr);
    EXPECT_EQ(router.currentShell()->geometry(), router.view()->rect());
}
