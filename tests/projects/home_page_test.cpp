#include "projects_fixture.h"

#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/new_project_dialog.h"
#include "features/home/presentation/widgets/project_grid_rules.h"
#include "features/home/presentation/widgets/project_grid_view.h"
#include "features/home/presentation/widgets/rename_project_dialog.h"

#include <QLineEdit>
#include <QPushButton>

namespace kv::test {
namespace {

using namespace kv::home;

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
    const std::pair<int, int> cases[] = {{1250, 4}, {650, 2}, {250, 1}, {0, 1}, {899, 2}, {900, 3}, {5000, 4}};
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(projectGridColumns(width), columns) << width;
}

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
    for (int i = 0; i < 8; ++i)
        eight << named(QStringLiteral("P%1").arg(i));
    grid.projectModel()->setProjects(eight);
    grid.resize(1200, 700);
    grid.show();
    for (const int columns : {4, 2, 1}) {
        grid.setColumnCount(columns);
        QCoreApplication::processEvents();
        const auto rect = [&](int row) { return grid.visualRect(grid.projectModel()->index(row)); };
        EXPECT_EQ(rect(columns - 1).top(), rect(0).top()) << columns;
        EXPECT_GT(rect(columns).top(), rect(0).top()) << columns;
        const QSize card = grid.cardSize();
        EXPECT_NEAR(card.width(), 3 * card.height(), 3) << columns;
        if (columns > 1)
            EXPECT_EQ(rect(1).left() - rect(0).left() - card.width(), 12) << columns;
    }
}

class HomePageTest : public ProjectsTest {};

TEST_F(HomePageTest, ShowsTheUsersProjectsSearchesSortsAndRenamesTheChosenCard)
{
    const auto user = signIn();
    storeProject(user.id(), QStringLiteral("6") + user.id(), QStringLiteral("beta"));
    storeProject(user.id(), QStringLiteral("7") + user.id(), QStringLiteral("Alpha"));
    QWidget window;
    window.resize(1250, 800);
    auto* page = new HomePage(&window);
    page->resize(window.size());
    window.show();
    ASSERT_TRUE(waitFor([&] { return page->currentView() == HomePage::View::List; }));
    EXPECT_EQ(page->grid()->columnCount(), 4);
    EXPECT_EQ(namesOf(page->grid()->projectModel()->projects()),
              (QStringList{"Alpha", "beta", "Default project"}));
    EXPECT_EQ(page->sortButton()->toolTip(), QStringLiteral("Sort A–Z"));
    page->sortButton()->click();
    EXPECT_EQ(page->sortButton()->toolTip(), QStringLiteral("Sort Z–A"));
    EXPECT_EQ(namesOf(page->grid()->projectModel()->projects()).first(), QStringLiteral("Default project"));

    page->searchField()->setText(QStringLiteral("no such project"));
    EXPECT_TRUE(page->showsEmptyPanel());
    page->searchField()->setText(QStringLiteral("ALP"));
    ASSERT_FALSE(page->showsEmptyPanel());
    const ProjectEntity alpha = page->grid()->projectModel()->projectAt(0);

    // Rename the card shown first, which is not first in the container's list.
    page->renameProject(alpha);
    auto* dialog = window.findChild<RenameProjectDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->nameField()->setText(QString(51, u'x'));
    dialog->submit();
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Project name must be less than 50 characters"));
    dialog->nameField()->setText(QStringLiteral("  Alpha Studio  "));
    dialog->submit();
    ASSERT_TRUE(waitFor([&] { return lastSeen<ProjectUpdated>() != nullptr; }));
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
    QTest::qWait(50);
    EXPECT_EQ(countSeen<CreatingProject>(), 0);

    dialog->nameField()->setText(QStringLiteral("  ab  "));
    dialog->submit();
    ASSERT_TRUE(waitFor([&] { return lastSeen<ProjectCreated>() != nullptr; }));
    EXPECT_EQ(lastSeen<ProjectCreated>()->project.name(), QStringLiteral("ab"));
    EXPECT_TRUE(lastSeen<ProjectCreated>()->project.imageUrl().contains(QStringLiteral("/200/300?random=")));
    EXPECT_EQ(core::AppRouter::location(), QStringLiteral("/project-detail"));
}

TEST_F(HomePageTest, PressesWhileACreationOrRenameRunsSendNothingMore)
{
    signIn();
    QWidget window;
    window.resize(1280, 800);
    window.show();
    auto* dialog = NewProjectDialog::showOver(&window);
    dialog->nameField()->setText(QStringLiteral("Quick clicks"));
    QPushButton* proceed = nullptr;
    for (auto* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Continue"))
            proceed = button;
    ASSERT_NE(proceed, nullptr);
    for (int press = 0; press < 3; ++press)
        QTest::mouseClick(proceed, Qt::LeftButton);
    dialog->submit(); // Enter in the field
    EXPECT_FALSE(proceed->isEnabled());
    ASSERT_TRUE(waitFor([&] { return lastSeen<ProjectCreated>() != nullptr; }));
    EXPECT_EQ(repository->createCalls, 1);
    const ProjectEntity created = lastSeen<ProjectCreated>()->project;

    auto* rename = new RenameProjectDialog(&window, created, int(projects->projects().indexOf(created)));
    rename->open();
    rename->nameField()->setText(QStringLiteral("Quick rename"));
    QPointer<RenameProjectDialog> guard(rename);
    rename->submit();
    ASSERT_FALSE(guard.isNull()); // closed, deleted on the next turn
    rename->submit();
    ASSERT_TRUE(waitFor([&] { return lastSeen<ProjectUpdated>() != nullptr; }));
    EXPECT_EQ(repository->updateCalls, 1);
}

} // namespace
} // namespace kv::test
