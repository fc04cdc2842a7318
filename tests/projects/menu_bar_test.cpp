/*
 * Drives the application's menu bar inside the real shell, from signing in to the effect of a
 * chosen entry on the page, the project list and the location. MenuBarTest replaces the routes of
 * its base fixture with a shell around "/home" and "/project-detail", and choose() triggers an
 * entry's action without opening the drop-down. Its tests wait for "/home" after signIn(), because
 * menuBar() is null while no shell page is current. The last two tests need no router: they build
 * one entry or one menu title and check its size and its pixels.
 */
#include "projects_fixture.h"

#include "features/home/presentation/pages/home_page.h"
#include "features/skeleton/presentation/pages/skeleton_page.h"
#include "features/skeleton/presentation/widgets/custom_menu_bar.h"
#include "features/skeleton/presentation/widgets/menu_bar_item.h"
#include "test_routes.h"

#include <QLineEdit>

#include <QAction>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QWidgetAction>

#include <memory>

namespace kv::test {
namespace {

// The real shell and home page at "/home"; plain pages elsewhere.
class MenuBarTest : public ProjectsTest {
protected:
    void SetUp() override
    {
        // The base comes first, since it makes the blocs and the provider root that the real pages
        // rely on. It also sets routes of its own, so the router is reset before the table below
        // is given.
        ProjectsTest::SetUp();
        core::AppRouter::resetForTests();
        core::AppRouter::setRouteTable([](core::Router& router) {
            addBlankRoutes(router, {"/", "/login"});
            // "/project-detail" sits in the same shell, so the menu bar is still there after
            // leaving the home page.
            router.addShellRoute(core::ShellRoute{
                [](QWidget* child, QWidget* parent) { return new skeleton::SkeletonPage(child, parent); },
                {core::Route{QStringLiteral("/home"),
                             [](const core::RouteContext& c) { return new home::HomePage(c.parent); },
                             core::PageTransition::None},
                 blankRoute(QStringLiteral("/project-detail"))}});
        });
        window.resize(1000, 700);
        // No layout joins the router's view to the window, so it is given its parent and size by
        // hand.
        auto* view = core::AppRouter::router().view();
        view->setParent(&window);
        view->resize(window.size());
        window.show();
        core::AppRouter::go(QStringLiteral("/"));
    }

    // Looked up anew on each call, because the shell comes and goes with the location; on "/login"
    // the answer is null.
    skeleton::CustomMenuBar* menuBar() const
    {
        auto* shell = qobject_cast<skeleton::SkeletonPage*>(core::AppRouter::router().currentShell());
        return shell ? shell->menuBar() : nullptr;
    }
    // A failed assertion returns from this helper only, so the test after it still runs on.
    void choose(const char* menu, const char* entry)
    {
        ASSERT_NE(menuBar(), nullptr);
        QAction* action = menuBar()->entry(QString::fromUtf8(menu), QString::fromUtf8(entry));
        ASSERT_NE(action, nullptr) << entry;
        action->trigger();
    }

    // Members are destroyed after TearDown(), so the window still stands while the router is
    // reset.
    QWidget window;
};

TEST_F(MenuBarTest, TheBarShowsTheProductAndThreeMenus)
{
    signIn();
    ASSERT_TRUE(waitFor([] { return core::AppRouter::location() == QStringLiteral("/home"); }));
    ASSERT_NE(menuBar(), nullptr);
    QStringList titles;
    for (auto* menu : menuBar()->menus())
        titles << menu->title();
    // Titles are compared as a whole, in order. The entries below are only looked up, so an
    // additional entry would not fail this test.
    EXPECT_EQ(titles, (QStringList{"File", "Account", "Settings"}));
    for (const auto& [menu, entry] : std::vector<std::pair<const char*, const char*>>{
             {"File", "New project"}, {"File", "Refresh projects"}, {"File", "Close"},
             {"Account", "My Portfolios"}, {"Account", "Sign out"}, {"Settings", "Performance Settings"}})
        EXPECT_NE(menuBar()->entry(QString::fromUtf8(menu), QString::fromUtf8(entry)), nullptr) << entry;
}

TEST_F(MenuBarTest, CloseOnHomeChangesNothing)
{
    signIn();
    ASSERT_TRUE(waitFor([] { return core::AppRouter::location() == QStringLiteral("/home"); }));
    auto* page = qobject_cast<home::HomePage*>(core::AppRouter::router().currentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([&] { return page->currentView() == home::HomePage::View::List; }));
    // Text typed into the page shows whether it was rebuilt or reset; the pointer comparison below
    // covers replacement by another page.
    page->searchField()->setText(QStringLiteral("kept"));
    choose("File", "Close");
    // "Nothing changed" means little right after the trigger, so late effects get time to appear
    // first.
    ASSERT_TRUE(settle());
    EXPECT_EQ(core::AppRouter::router().currentPage(), page);
    EXPECT_EQ(page->searchField()->text(), QStringLiteral("kept"));
}

TEST_F(MenuBarTest, RefreshProjectsReloadsTheListAndStaysOnThePage)
{
    const auto user = signIn();
    ASSERT_TRUE(waitFor([] { return core::AppRouter::location() == QStringLiteral("/home"); }));
    ASSERT_TRUE(waitFor([&] { return lastSeen<home::ProjectsLoaded>() != nullptr; }));
    // The refresh is chosen away from the home page, so the last check can tell that it does not
    // navigate back.
    core::AppRouter::go(QStringLiteral("/project-detail"), home::ProjectEntity());
    // Written past the bloc, so only a fresh listing can bring this project in.
    const auto added = storeProject(user.id(), QStringLiteral("8") + user.id(), QStringLiteral("Added elsewhere"));
    // Drops the states from signing in; otherwise the old ProjectsLoaded would end the next wait
    // at once, and the count of LoadingProjects would include earlier loads.
    seen.clear();
    choose("File", "Refresh projects");
    ASSERT_TRUE(waitFor([&] { return lastSeen<home::ProjectsLoaded>() != nullptr; }));
    EXPECT_TRUE(lastSeen<home::ProjectsLoaded>()->projects.contains(added));
    EXPECT_EQ(countSeen<home::LoadingProjects>(), 1);
    EXPECT_EQ(core::AppRouter::location(), QStringLiteral("/project-detail"));
}

TEST_F(MenuBarTest, SignOutGoesToLogin)
{
    signIn();
    ASSERT_TRUE(waitFor([] { return core::AppRouter::location() == QStringLiteral("/home"); }));
    choose("Account", "Sign out");
    ASSERT_TRUE(waitFor([] { return core::AppRouter::location() == QStringLiteral("/login"); }));
    EXPECT_FALSE(auth::signedInUser(authentication->state()).has_value());
    // "/login" lies outside the shell route, so the bar goes away with the shell.
    EXPECT_EQ(menuBar(), nullptr);
}

TEST(MenuSubItem, ALongLabelIsShownWholeOnTwoLines)
{
    QObject owner;
    const QString text = QStringLiteral("Performance Settings");
    QWidgetAction* entry = skeleton::menuSubItem(text, [] {}, QIcon(), &owner);
    // The row has no parent, so the unique_ptr owns it should an assertion leave the test early.
    std::unique_ptr<QWidget> row(entry->requestWidget(nullptr));
    ASSERT_NE(row, nullptr);
    row->show();
    auto* label = row->findChild<QLabel*>(QStringLiteral("menuEntryLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(row->width(), 150);
    // A precondition for the checks below: the text must be too wide for one line, or they would
    // prove nothing about wrapping.
    ASSERT_GT(QFontMetrics(label->font()).horizontalAdvance(text), label->width());
    EXPECT_TRUE(label->wordWrap());
    // heightForWidth() is the height the wrapped text needs at the label's real width; a smaller
    // label would cut off a line.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_EQ(label->text(), text);
    // The action made the row and disposes of it here. release() gives up the pointer first, so
    // the row is not deleted twice.
    entry->releaseWidget(row.release());
}

TEST(MenuBarItem, TheTitleLooksAsBeforeOnceAnEntryIsChosen)
{
    QWidget window;
    window.resize(600, 300);
    int chosen = 0;
    auto* item = new skeleton::MenuBarItem(QStringLiteral("File"),
                                           {skeleton::menuSubItem(QStringLiteral("Close"), [&] { ++chosen; }, QIcon(), &window)},
                                           &window);
    item->move(100, 10);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Taken before the pointer reaches the title; this picture is what the title must return to.
    const QImage idle = item->grab().toImage();

    QTest::mouseMove(item);
    // The enter event arrives through the event loop, so the state is polled for up to two
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->underMouse(); }, 2000));
    EXPECT_NE(item->grab().toImage(), idle) << "the title shows the pointer on it";

    // The pointer goes down into the drop-down and clicks the entry, which closes it.
    QMenu* menu = item->entriesMenu();
    // showMenu() returns only once the drop-down has closed, so the click has to be queued
    // beforehand. It then runs in the menu's own event loop, and `chosen` can be checked right
    // after the call.
    QTimer::singleShot(0, menu, [menu] {
        QWidget* row = menu->findChild<QLabel*>(QStringLiteral("menuEntryLabel"))->parentWidget();
        QTest::mouseMove(row);
        QTest::mouseClick(row, Qt::LeftButton);
    });
    // Under X11 the window system tells the title nothing while its drop-down holds the pointer,
    // so the title still counts the pointer on it when the drop-down closes.
    QObject::connect(menu, &QMenu::aboutToHide, item, [item] { item->setAttribute(Qt::WA_UnderMouse, true); });
    item->showMenu();
    EXPECT_EQ(chosen, 1);
    // Polled, because the title may be repainted only after showMenu() has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->grab().toImage() == idle; }, 2000));
}

} // namespace
} // namespace kv::test
