/*
 * Checks how the projects bloc turns added events into published states, on top of the store,
 * repository and sign-in that ProjectsTest sets up. A test adds an event, waits until a state of
 * the expected kind is in `seen`, and then looks at its fields, the stored records or the route.
 * The bloc answers asynchronously, so results are waited for and not read straight after add().
 * One test holds back the answer to a rename to let a reload overtake it. Separate tests cover the
 * length rule for names and the text forms of states and events.
 */
#include "projects_fixture.h"

#include "core/platform/standard_directories.h"
#include "features/home/domain/project_name_rule.h"

#include <QDir>

namespace kv::test {
namespace {

using namespace kv::home;

TEST(ProjectNameRule, RefusalsByLength)
{
    // An empty refusal means the name is accepted. The accepted lengths run from 2 to 50 with both
    // ends included, so the table has a case on each side of both limits.
    const struct {
        QString name;
        std::optional<QString> refusal;
    } cases[] = {
        {QString(), QStringLiteral("Project name is required")},
        {QStringLiteral("a"), QStringLiteral("Project name must be at least 2 characters")},
        {QStringLiteral("ab"), std::nullopt},
        {QString(50, u'x'), std::nullopt},
        {QString(51, u'x'), QStringLiteral("Project name must be less than 50 characters")},
        // Counted in UTF-16 units: 25 characters outside the basic plane are 50 units.
        {QString::fromUcs4(std::u32string(25, U'\U0001F4F7').c_str(), 25), std::nullopt},
        {QString::fromUcs4(std::u32string(26, U'\U0001F4F7').c_str(), 26),
         QStringLiteral("Project name must be less than 50 characters")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(validateProjectName(c.name), c.refusal) << c.name.toStdString();
}

class ProjectBlocTest : public ProjectsTest {};

TEST_F(ProjectBlocTest, RefusedNameIsPublishedOnceAndNothingIsSent)
{
    signIn();
    const auto now = core::DateTime::now();
    // 51 characters, one more than the rule accepts.
    const ProjectEntity tooLong(QStringLiteral("1"), QString(51, u'n'), QString(), now, now);
    projects->add(AddProject{{}, tooLong});
    // The second refusal makes a state equal to the first, and an equal state is not published
    // again: two events, one entry in `seen`.
    projects->add(AddProject{{}, tooLong});
    ASSERT_TRUE(waitFor([&] { return lastSeen<ProjectValidationError>() != nullptr; }));
    // The wait above can end after the first event; the second must be handled too before the
    // counts mean anything.
    ASSERT_TRUE(settle());
    EXPECT_EQ(countSeen<ProjectValidationError>(), 1);
    EXPECT_EQ(lastSeen<ProjectValidationError>()->field, QStringLiteral("name"));
    EXPECT_EQ(lastSeen<ProjectValidationError>()->message, QStringLiteral("Project name must be less than 50 characters"));
    // CreatingProject would mark the start of sending, so its absence shows that the name is
    // checked before that.
    EXPECT_EQ(countSeen<CreatingProject>(), 0);
}

TEST_F(ProjectBlocTest, LoadingWithNobodySignedInGoesToLogin)
{
    projects->add(LoadProjects{});
    ASSERT_TRUE(waitFor([&] { return core::AppRouter::location() == QStringLiteral("/login"); }));
    ASSERT_TRUE(settle());
    // The load ends in the redirect: no failure or empty list follows, and the state stays at
    // loading.
    EXPECT_TRUE(std::holds_alternative<LoadingProjects>(projects->state()));
}

TEST_F(ProjectBlocTest, TheUserComesFromTheSignedInUserServiceWithoutAnyViewOrAccountsContainer)
{
    core::ProviderScope::setRoot(nullptr); // nothing to find through the widget tree
    // A service of its own, not the fixture's, so the accounts bloc has no part in the result.
    auto service = std::make_shared<core::SignedInUserService>();
    const QString userId = uniqueName(QStringLiteral("7"));
    const auto stored = storeProject(userId, userId + QStringLiteral("1"), QStringLiteral("Portraits"));
    ProjectBloc bloc(std::make_shared<CreateProjectUseCase>(repository), getProjects,
                     std::make_shared<UpdateProjectUseCase>(repository), service);
    std::vector<ProjectState> states;
    bloc.listen([&](const ProjectState& s) { states.push_back(s); });

    // The user has to be known before the load is added; with nobody signed in, loading leads to
    // the login page instead.
    service->setUser(core::UserModel(core::UserFields{.id = userId}));
    bloc.add(LoadProjects{});
    ASSERT_TRUE(waitFor([&] { return !states.empty() && std::holds_alternative<ProjectsLoaded>(states.back()); }));
    // This user was never signed up, so there is no default project and the stored one is the
    // entire list.
    EXPECT_EQ(std::get<ProjectsLoaded>(states.back()).projects, QList<ProjectEntity>{stored});
}

TEST_F(ProjectBlocTest, CreationStoresProjectAndAccessMakesTheFolderAndOpensTheProject)
{
    const auto user = signIn();
    // Stands for the page that sends the event. Its ViewContext is still mounted when creation
    // ends, which is what allows the bloc to navigate.
    QWidget sender;
    sender.show();
    const auto now = core::DateTime::now();
    const ProjectEntity project(uniqueName(QStringLiteral("16")), QStringLiteral("Baptism"), QString(), now, now);
    projects->add(AddProject{core::ViewContext{&sender}, project});

    // Waiting for either outcome lets a failure end the wait at once. The next line can then print
    // its message, which is read only if ProjectCreated is missing.
    ASSERT_TRUE(waitFor([&] { return lastSeen<ProjectCreated>() || lastSeen<CreateProjectFailed>(); }));
    ASSERT_NE(lastSeen<ProjectCreated>(), nullptr) << lastSeen<CreateProjectFailed>()->message.toStdString();
    EXPECT_EQ(lastSeen<ProjectCreated>()->project, project);
    // The new project is appended to the end of the known list.
    EXPECT_EQ(lastSeen<ProjectCreated>()->projects.last(), project);

    EXPECT_TRUE(await(db.doc(QStringLiteral("projects/") + project.id()).get()).exists());
    // The access record is keyed by both ids: user "u" and project "163" give "user-access/u_163".
    EXPECT_TRUE(await(db.doc(QStringLiteral("user-access/") + user.id() + QLatin1Char('_') + project.id()).get()).exists());
    const QString documents = await(app::StandardDirectories::documentsDirectory());
    EXPECT_TRUE(QDir(documents + QStringLiteral("/kavisto/projects/") + project.id()).exists());

    EXPECT_EQ(core::AppRouter::location(), QStringLiteral("/project-detail"));
    ASSERT_FALSE(visits.empty());
    // The cast throws if the payload has another type, so this checks the type as well as the
    // value.
    EXPECT_EQ(std::any_cast<ProjectEntity>(visits.back().payload), project);
}

TEST_F(ProjectBlocTest, CreationFromAClosedViewDoesNotNavigate)
{
    signIn();
    const auto now = core::DateTime::now();
    const ProjectEntity project(uniqueName(QStringLiteral("15")), QStringLiteral("Portraits"), QString(), now, now);
    // The empty braces give a ViewContext without a widget, which counts as a closed view. The
    // project is still created, but the location stays where signing in led.
    projects->add(AddProject{{}, project});
    ASSERT_TRUE(waitFor([&] { return lastSeen<ProjectCreated>() != nullptr; }));
    EXPECT_EQ(core::AppRouter::location(), QStringLiteral("/home"));
}

TEST_F(ProjectBlocTest, RenameAfterAConcurrentReloadRenamesThatProject)
{
    const auto user = signIn();
    const auto a = storeProject(user.id(), QStringLiteral("5") + user.id(), QStringLiteral("Alpha"));
    projects->add(LoadProjects{});
    ASSERT_TRUE(waitFor([&] { return lastSeen<ProjectsLoaded>() != nullptr; }));
    // A copy, because the bloc's own list changes during the reload and the sizes are compared at
    // the end.
    const ProjectList before = projects->projects();
    // Looked up and not assumed, since the user's default project is in the list too.
    const int index = int(before.indexOf(a));
    ASSERT_GE(index, 0);

    // The rename waits; meanwhile a reload brings a project that sorts before Alpha.
    repository->gateUpdates = true;
    const ProjectEntity renamed(a.id(), QStringLiteral("Alpha renamed"), a.imageUrl(), a.createdAt(), core::DateTime::now());
    // The index is valid for the list as it is now and is out of date once the reload has
    // finished.
    projects->add(UpdateProject{{}, renamed, index});
    // The rename must be under way before the reload starts, or the two would not overlap.
    ASSERT_TRUE(waitFor([&] { return std::holds_alternative<UpdatingProject>(projects->state()); }));
    const auto first = storeProject(user.id(), QStringLiteral("0") + user.id(), QStringLiteral("First"));
    // Forgets the first ProjectsLoaded, so the next wait can only end with the reload.
    seen.clear();
    projects->add(LoadProjects{});
    ASSERT_TRUE(waitFor([&] { return lastSeen<ProjectsLoaded>() != nullptr; }));
    // Makes sure that the newcomer really moved Alpha one place down; without that shift the test
    // would prove nothing.
    ASSERT_EQ(projects->projects().indexOf(first), 0);
    // Only now does the answer to the rename reach the bloc, which by then holds the longer list.
    repository->updateGate.open();

    ASSERT_TRUE(waitFor([&] { return lastSeen<ProjectUpdated>() || lastSeen<UpdateProjectFailed>(); }));
    ASSERT_NE(lastSeen<ProjectUpdated>(), nullptr);
    const ProjectList after = lastSeen<ProjectUpdated>()->projects;
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after[0], first);
    // If Alpha stood at 0, it now stands at 1. Writing to the old index would have overwritten
    // "First", so the project has to be found by its id.
    EXPECT_EQ(after[index + 1], renamed);
    // The renamed project takes the place of the old entry and is not added beside it.
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [&](const auto& p) { return p.id() == a.id(); }), 1);
}

TEST_F(ProjectBlocTest, RenameWithAnIndexPastTheListFailsAtOnce)
{
    signIn();
    projects->add(LoadProjects{});
    ASSERT_TRUE(waitFor([&] { return lastSeen<ProjectsLoaded>() != nullptr; }));
    // The list is not empty, because signing up gives the user a default project.
    const ProjectEntity any = projects->projects().first();
    // The size is the first index past the end: with one project, index 1 is already refused.
    projects->add(UpdateProject{{}, any, int(projects->projects().size())});
    ASSERT_TRUE(waitFor([&] { return lastSeen<UpdateProjectFailed>() != nullptr; }));
    EXPECT_EQ(lastSeen<UpdateProjectFailed>()->message, QStringLiteral("Invalid project index"));
    // The index is checked before the update is announced, so no UpdatingProject comes before the
    // failure.
    EXPECT_EQ(countSeen<UpdatingProject>(), 0);
}

} // namespace
} // namespace kv::test

namespace kv::test {
namespace {

TEST(ProjectUnions, TextForms)
{
    using namespace kv::home;
    const auto at = core::DateTime::fromMillisecondsSinceEpoch(0);
    const ProjectEntity project(QStringLiteral("1"), QStringLiteral("Ana"), QString(), at, at);
    // Only the start of this text is fixed. The longer forms below embed whatever the project
    // itself gives, so they test just their own wrapping.
    const QString projectText = project.toString();
    EXPECT_TRUE(projectText.startsWith(QStringLiteral("ProjectModel(id: 1, name: Ana")));
    EXPECT_EQ(core::toText(ProjectState{ProjectValidationError{QStringLiteral("name"), QStringLiteral("m"), {project}}}),
              QStringLiteral("ProjectState.validationError(field: name, message: m, projects: [") + projectText
                  + QStringLiteral("])"));
    // A ViewContext without a widget reads as "unmounted".
    EXPECT_EQ(core::toText(ProjectEvent{UpdateProject{{}, project, 3}}),
              QStringLiteral("ProjectEvent.updateProject(context: ViewContext(unmounted), project: ") + projectText
                  + QStringLiteral(", index: 3)"));
    EXPECT_EQ(core::toText(ProjectState{ProjectInitial{}}), QStringLiteral("ProjectState.initial()"));
}

} // namespace
} // namespace kv::test
