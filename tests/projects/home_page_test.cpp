/*
 * Checks the home page from its layout rules up to the assembled page. The first tests call the
 * grid's rules, view and card delegate directly, with no signed-in user. The page tests sign in,
 * show a real window and act through its fields, buttons and dialogs, then wait for the resulting
 * state, because loading, creating and renaming finish later on the event loop. Counters on the
 * repository show how many calls a series of presses caused. Geometry is read after pending events
 * have run, since sizes are not final until then.
 */
#include "projects_fixture.h"

#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/new_project_dialog.h"
#include "features/home/presentation/widgets/project_grid_rules.h"
#include "features/home/presentation/widgets/project_grid_view.h"
#include "features/home/presentation/widgets/rename_project_dialog.h"

#include "core/theme/app_theme.h"
#include "features/home/presentation/widgets/project_card_delegate.h"
#include "features/home/presentation/widgets/user_box.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kv::test {
namespace {

using namespace kv::home;

// Uses the name as the id as well, so entities made from different names also differ in id.
ProjectEntity named(const QString& name)
{
    const auto now = core::DateTime::now();
    return ProjectEntity(name, name, QString(), now, now);
}

QStringList namesOf(const QList<ProjectEntity>& list)
{
    QStringList names;
    for (const auto& p : list)
        names << p.name();
    return names;
}

TEST(ProjectGridRules, ColumnsFollowTheWindowWidth)
{
    // 899 and 900 sit on either side of the step from two columns to three. Width 0 still gives
    // one column, so callers never lay out with none, and 5000 shows that the count stops at four.
    const std::pair<int, int> cases[] = {{1250, 4}, {650, 2}, {250, 1}, {0, 1}, {899, 2}, {900, 3}, {5000, 4}};
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(core::cardGridColumns(width), columns) << width;
}

// Finding "ÉTÉ wedding" with "été" needs lower-casing beyond ASCII. In the order, é has a higher
// code point than b, so that name follows "beta"; "alpha" is a prefix of "alpha 2" and comes
// first. Z to A is the exact reverse.
TEST(ProjectGridRules, SearchAndSortLowerCaseByUnicodeRules)
{
    const QList<ProjectEntity> all{named(QStringLiteral("beta")), named(QStringLiteral("Alpha")),
                                   named(QStringLiteral("alpha 2")), named(QStringLiteral("ÉTÉ wedding"))};
    const struct {
        QString search;
        SortOrder order;
        QStringList expected;
    } cases[] = {
        {QString(), SortOrder::AToZ, {"Alpha", "alpha 2", "beta", "ÉTÉ wedding"}},
        {QString(), SortOrder::ZToA, {"ÉTÉ wedding", "beta", "alpha 2", "Alpha"}},
        {QStringLiteral("ALPHA"), SortOrder::AToZ, {"Alpha", "alpha 2"}},
        {QStringLiteral("été"), SortOrder::AToZ, {"ÉTÉ wedding"}},
        {QStringLiteral("zzz"), SortOrder::AToZ, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesOf(visibleProjects(all, c.search, c.order)), c.expected) << c.search.toStdString();
}

TEST(ProjectGridView, LaysOutTheColumnsWithCardsThreeTimesAsWideAsHigh)
{
    ProjectGridView grid;
    QList<ProjectEntity> eight;
    // Eight cards are enough for a second row at four columns, where the card at index 4 is the
    // first one below.
    for (int i = 0; i < 8; ++i)
        eight << named(QStringLiteral("P%1").arg(i));
    grid.projectModel()->setProjects(eight);
    grid.resize(1200, 700);
    grid.show();
    for (const int columns : {4, 2, 1}) {
        grid.setColumnCount(columns);
        // Gives the relayout caused by the new column count a chance to run before positions are
        // read.
        QCoreApplication::processEvents();
        // Asks the view anew on each call, as a stored rectangle would belong to the previous
        // column count.
        const auto rect = [&](int row) { return grid.visualRect(grid.projectModel()->index(row)); };
        // The last card of the first row shares its top with card 0, and the next card lies lower.
        // With one column this line compares card 0 with itself, and the following check does the
        // work.
        EXPECT_EQ(rect(columns - 1).top(), rect(0).top()) << columns;
        EXPECT_GT(rect(columns).top(), rect(0).top()) << columns;
        const QSize card = grid.cardSize();
        // Sizes are whole pixels, and one pixel of height changes the tripled value by three,
        // hence the tolerance.
        EXPECT_NEAR(card.width(), 3 * card.height(), 3) << columns;
        // In a single column card 1 lies under card 0, so there is no horizontal gap to measure;
        // otherwise the gap is 12 pixels.
        if (columns > 1)
            EXPECT_EQ(rect(1).left() - rect(0).left() - card.width(), 12) << columns;
    }
}

// The two texts on a card follow opposite rules: the name may be shortened because the tooltip has
// it whole, while the update time has to appear complete, on several lines if needed.
TEST(ProjectCardDelegate, TheWholeUpdateTimeFitsAndTheWholeNameIsTheTooltip)
{
    const QString name = QStringLiteral("Zevivarad photography - wedding work at the old mill");
    const auto updated = core::DateTime::parseIso(QStringLiteral("2026-11-28T18:25:30.945026"));
    ASSERT_TRUE(updated.has_value());
    ProjectGridView grid;
    grid.projectModel()->setProjects({ProjectEntity(QStringLiteral("1"), name, QString(), *updated, *updated)});
    const QModelIndex index = grid.projectModel()->index(0);
    EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), name);
    const QString lastUpdated = index.data(ProjectListModel::LastUpdatedRole).toString();
    // Settles the full text, with its six decimals, before the fit is measured; a shorter one
    // would make the width checks too easy.
    ASSERT_EQ(lastUpdated, QStringLiteral("Last updated on 2026-11-28 18:25:30.945026"));

    const QFontMetrics metrics(core::getNormalTextStyle(12).font);
    grid.show();
    // The page's width at the smallest window, at the narrowest four columns, and on a wide screen.
    for (const int windowWidth : {core::AppSizes::minimumWindow.width(), 1200, 1280, 1920}) {
        SCOPED_TRACE(windowWidth);
        grid.resize(windowWidth - 64, 600);
        // The column count follows the window's width, not the grid's: for a window of 1280 the
        // grid is 1216 wide but the count is worked out from 1280.
        grid.setColumnCount(core::cardGridColumns(windowWidth));
        QCoreApplication::processEvents();
        const QRect cell = grid.visualRect(index);
        const auto texts = ProjectCardDelegate::layOutTexts(cell, name, lastUpdated);
        EXPECT_NE(texts.name, name) << "a long name is cut on the card";
        // Joining the lines with single spaces must give back the text, so lines break at spaces
        // and nothing is dropped or shortened.
        EXPECT_EQ(texts.updateLines.join(QLatin1Char(' ')), lastUpdated);
        const QRect card = ProjectCardDelegate::cardRect(cell);
        // The name's rectangle joins the copied list so that the containment and overlap checks
        // below treat it like the update lines.
        QList<QRect> rects = texts.updateRects;
        rects << texts.nameRect;
        // Line i is drawn in rectangle i, so the two lists have to stay parallel.
        for (qsizetype i = 0; i < texts.updateLines.size(); ++i)
            EXPECT_LE(metrics.horizontalAdvance(texts.updateLines[i]), texts.updateRects[i].width());
        for (const QRect& rect : rects) {
            EXPECT_TRUE(card.contains(rect));
            EXPECT_FALSE(rect.intersects(ProjectCardDelegate::pictureRect(cell)));
            EXPECT_FALSE(rect.intersects(ProjectCardDelegate::menuButtonRect(cell)));
        }
    }
}

class HomePageTest : public ProjectsTest {};

// Follows one card from search to rename. The projects are stored before the page is built, so
// that its list already includes them.
TEST_F(HomePageTest, ShowsTheUsersProjectsSearchesSortsAndRenamesTheChosenCard)
{
    const auto user = signIn();
    storeProject(user.id(), QStringLiteral("6") + user.id(), QStringLiteral("beta"));
    storeProject(user.id(), QStringLiteral("7") + user.id(), QStringLiteral("Alpha"));
    QWidget window;
    window.resize(1250, 800);
    // The window is the parent and deletes the page, so the test must not.
    auto* page = new HomePage(&window);
    page->resize(window.size());
    window.show();
    ASSERT_TRUE(waitFor([&] { return page->currentView() == HomePage::View::List; }));
    EXPECT_EQ(page->grid()->columnCount(), 4);
    // "Default project" is not stored in this test's body, yet it is part of the list and takes
    // its place in the sorting.
    EXPECT_EQ(namesOf(page->grid()->projectModel()->projects()),
              (QStringList{"Alpha", "beta", "Default project"}));
    EXPECT_EQ(page->sortButton()->toolTip(), QStringLiteral("Sort A–Z"));
    // The new order is expected as soon as the click returns, without waiting, because sorting
    // works on projects already loaded.
    page->sortButton()->click();
    EXPECT_EQ(page->sortButton()->toolTip(), QStringLiteral("Sort Z–A"));
    EXPECT_EQ(namesOf(page->grid()->projectModel()->projects()).first(), QStringLiteral("Default project"));

    page->searchField()->setText(QStringLiteral("no such project"));
    EXPECT_TRUE(page->showsEmptyPanel());
    page->searchField()->setText(QStringLiteral("ALP"));
    // Ends the test if nothing matched, as the next line reads row 0. "ALP" matches "Alpha" and
    // neither of the other two names.
    ASSERT_FALSE(page->showsEmptyPanel());
    const ProjectEntity alpha = page->grid()->projectModel()->projectAt(0);

    // Rename the card shown first, which is not first in the container's list.
    page->renameProject(alpha);
    auto* dialog = window.findChild<RenameProjectDialog*>();
    ASSERT_NE(dialog, nullptr);
    // A name of 51 characters is refused with a message in the dialog, which stays open for the
    // next attempt.
    dialog->nameField()->setText(QString(51, u'x'));
    dialog->submit();
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Project name must be less than 50 characters"));
    dialog->nameField()->setText(QStringLiteral("  Alpha Studio  "));
    dialog->submit();
    ASSERT_TRUE(waitFor([&] { return lastSeen<ProjectUpdated>() != nullptr; }));
    // The two comparisons must agree for every project: the new name belongs to the chosen id and
    // to no other. A rename that used the card's position on screen as its place in the full list
    // would break this. The name compared has no outer spaces, so trimming is covered too.
    for (const ProjectEntity& p : lastSeen<ProjectUpdated>()->projects)
        EXPECT_EQ(p.name() == QStringLiteral("Alpha Studio"), p.id() == alpha.id()) << p.name().toStdString();
}

TEST_F(HomePageTest, NewProjectDialogIgnoresBlanksAndTrimsTheName)
{
    signIn();
    QWidget window;
    window.resize(900, 700);
    window.show();
    auto* dialog = NewProjectDialog::showOver(&window);
    dialog->nameField()->setText(QStringLiteral("    "));
    dialog->submit();
    // Lets pending work finish first; otherwise a creation sent by mistake might not be visible
    // yet and the zero count would prove nothing.
    ASSERT_TRUE(settle());
    EXPECT_EQ(countSeen<CreatingProject>(), 0);

    dialog->nameField()->setText(QStringLiteral("  ab  "));
    dialog->submit();
    ASSERT_TRUE(waitFor([&] { return lastSeen<ProjectCreated>() != nullptr; }));
    EXPECT_EQ(lastSeen<ProjectCreated>()->project.name(), QStringLiteral("ab"));
    EXPECT_TRUE(lastSeen<ProjectCreated>()->project.imageUrl().contains(QStringLiteral("/200/300?random=")));
    EXPECT_EQ(core::AppRouter::location(), QStringLiteral("/project-detail"));
}

// Counts repository calls rather than states, because a second request could end in a state that
// looks just like the first.
TEST_F(HomePageTest, PressesWhileACreationOrRenameRunsSendNothingMore)
{
    signIn();
    QWidget window;
    window.resize(1280, 800);
    window.show();
    auto* dialog = NewProjectDialog::showOver(&window);
    dialog->nameField()->setText(QStringLiteral("Quick clicks"));
    QPushButton* proceed = nullptr;
    // The button is looked up by its caption, so changing that text means changing it here as
    // well.
    for (auto* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Continue"))
            proceed = button;
    ASSERT_NE(proceed, nullptr);
    for (int press = 0; press < 3; ++press)
        QTest::mouseClick(proceed, Qt::LeftButton);
    // Goes around the button, so disabling it is not enough: the dialog itself has to refuse.
    // Three clicks and this call make four attempts for one creation.
    dialog->submit(); // Enter in the field
    EXPECT_FALSE(proceed->isEnabled());
    ASSERT_TRUE(waitFor([&] { return lastSeen<ProjectCreated>() != nullptr; }));
    EXPECT_EQ(repository->createCalls, 1);
    const ProjectEntity created = lastSeen<ProjectCreated>()->project;

    // The dialog takes the project together with its position in the container's list, which is
    // looked up now that the creation has added it.
    auto* rename = new RenameProjectDialog(&window, created, int(projects->projects().indexOf(created)));
    rename->open();
    rename->nameField()->setText(QStringLiteral("Quick rename"));
    // QPointer turns null when its object is destroyed, so the check below proves that the second
    // submit still has a live dialog to act on.
    QPointer<RenameProjectDialog> guard(rename);
    rename->submit();
    ASSERT_FALSE(guard.isNull()); // closed, deleted on the next turn
    rename->submit();
    ASSERT_TRUE(waitFor([&] { return lastSeen<ProjectUpdated>() != nullptr; }));
    EXPECT_EQ(repository->updateCalls, 1);
}

TEST_F(HomePageTest, AtTheSmallestWindowTheHeaderKeepsEveryControlWhole)
{
    // A long address, which the user box cuts so the controls keep their room.
    const auto user = signIn(QStringLiteral("wedding-and-portrait-bookings.north-light-studio."));
    QWidget window;
    window.resize(core::AppSizes::minimumWindow);
    auto* page = new HomePage(&window);
    page->resize(window.size());
    window.show();
    ASSERT_TRUE(waitFor([&] { return page->currentView() == HomePage::View::List; }));
    QCoreApplication::processEvents();
    // A larger minimum would mean that the page cannot shrink to the smallest window the program
    // allows.
    EXPECT_LE(page->minimumSizeHint().width(), core::AppSizes::minimumWindow.width());

    QLineEdit* search = page->searchField();
    // The placeholder has to be readable in full, with 48 pixels left over for the rest of the
    // field.
    EXPECT_GE(search->width(), search->fontMetrics().horizontalAdvance(search->placeholderText()) + 48);
    auto* newProject = page->findChild<QPushButton*>(QStringLiteral("newProjectButton"));
    for (QPushButton* button : {page->sortButton(), newProject})
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    // Widget positions are relative to their own parents, so they are mapped to the page before
    // being compared with each other.
    const auto inPage = [page](const QWidget* w) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); };
    EXPECT_LT(inPage(newProject).right(), inPage(page->userBox()).left());
    EXPECT_TRUE(page->rect().contains(inPage(page->userBox())));
    // The address on screen is cut, and the tooltip checked next is where the full one can still
    // be read.
    EXPECT_NE(page->userBox()->displayedEmail(), user.emailAddress());
    EXPECT_EQ(page->userBox()->findChild<QLabel*>(QStringLiteral("userEmail"))->toolTip(), user.emailAddress());
}

TEST_F(HomePageTest, AFailedLoadKeepsTheHeaderAndShowsTheWholeMessage)
{
    signIn();
    // Set before the page is built, so the load it shows runs into this failure.
    repository->listFailure = QStringLiteral(
        "[document_store/unavailable] The documents database could not be opened: the disk holding the data folder "
        "is full or was removed while the program was running. Free some room or reconnect it, then try again.");
    QWidget window;
    window.resize(core::AppSizes::minimumWindow);
    auto* page = new HomePage(&window);
    page->resize(window.size());
    window.show();
    ASSERT_TRUE(waitFor([&] { return page->currentView() == HomePage::View::Error; }));
    QCoreApplication::processEvents();
    // The error takes the place of the project list alone; search and user box stay on screen.
    EXPECT_TRUE(page->searchField()->isVisible());
    EXPECT_TRUE(page->userBox()->isVisible());

    auto* message = page->findChild<QLabel*>(QStringLiteral("projectsErrorMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), *repository->listFailure);
    EXPECT_TRUE(message->isVisible());
    // heightForWidth gives the height the wrapped text needs at the label's present width, so a
    // shorter label would cut off lines. The next check makes sure the label also lies inside the
    // page.
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    EXPECT_TRUE(page->rect().contains(QRect(message->mapTo(page, QPoint(0, 0)), message->size())));

    // Searching meanwhile leaves the message in place.
    page->searchField()->setText(QStringLiteral("a"));
    // Typing filters the list on the other views, but with no list loaded it must not switch to
    // the list or the empty panel and hide the error.
    EXPECT_EQ(page->currentView(), HomePage::View::Error);
}

} // namespace
} // namespace kv::test
