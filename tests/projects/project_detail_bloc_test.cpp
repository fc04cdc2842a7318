/*
 * Tests the bloc that holds the open project and the feature chosen for it.
 * InitializeProjectDetail names a project, the bloc looks for it among the signed-in user's
 * projects, and the outcome is a loaded or an error state; the switch event changes the feature,
 * and a refresh loads the same project again. The bloc is given the fixture's getProjects, so its
 * listings go through the gated repository, where they can be counted and delayed.
 */
#include "projects_fixture.h"

#include "features/skeleton/presentation/bloc/project_detail_bloc.h"
#include "features/skeleton/presentation/bloc/skeleton_bloc.h"

namespace kv::test {
namespace {

using namespace kv::skeleton;

class ProjectDetailBlocTest : public ProjectsTest {
protected:
    void SetUp() override
    {
        ProjectsTest::SetUp();
        // Made after the base has run, because getProjects exists only from then on.
        detail = std::make_shared<ProjectDetailBloc>(signedInUser, getProjects);
    }
    void TearDown() override
    {
        // Closed before the base takes down the other blocs and the provider scope.
        detail->close();
        ProjectsTest::TearDown();
    }
    bool waitForState(const ProjectDetailState& state)
    {
        // Compares the whole current value, project id and feature included; states that have
        // already passed are not looked at.
        return waitFor([&] { return detail->state() == state; });
    }
    // A signed-in user with projects A and B.
    void signInWithTwoProjects()
    {
        const auto user = signIn();
        a = storeProject(user.id(), QStringLiteral("3") + user.id(), QStringLiteral("A"));
        b = storeProject(user.id(), QStringLiteral("4") + user.id(), QStringLiteral("B"));
    }

    std::shared_ptr<ProjectDetailBloc> detail;
    home::ProjectEntity a;
    home::ProjectEntity b;
};

TEST_F(ProjectDetailBlocTest, SignedOutGivesUserNotAuthenticated)
{
    detail->add(InitializeProjectDetail{QStringLiteral("1")});
    EXPECT_TRUE(waitForState(ProjectDetailError{QStringLiteral("User not authenticated")}));
}

TEST_F(ProjectDetailBlocTest, AProjectNotAmongTheUsersGivesProjectNotFound)
{
    signIn();
    detail->add(InitializeProjectDetail{QStringLiteral("not-mine")});
    // An error met during the load is wrapped in this prefix, unlike the missing sign-in above,
    // which is reported as it is.
    EXPECT_TRUE(waitForState(ProjectDetailError{QStringLiteral("Failed to load project: Exception: Project not found")}));
}

TEST_F(ProjectDetailBlocTest, TheFeatureChosenOnOneProjectIsKeptOnTheNext)
{
    signInWithTwoProjects();
    detail->add(SwitchToDistribution{}); // before any load: ignored
    detail->add(InitializeProjectDetail{a.id()});
    ASSERT_TRUE(waitForState(ProjectDetailLoaded{a.id(), ProjectFeature::photoSelection}));
    detail->add(SwitchToDistribution{});
    ASSERT_TRUE(waitForState(ProjectDetailLoaded{a.id(), ProjectFeature::distribution}));
    detail->add(InitializeProjectDetail{b.id()});
    // A fresh bloc starts with photoSelection, as the first load shows, so distribution here can
    // only be carried over from project A.
    EXPECT_TRUE(waitForState(ProjectDetailLoaded{b.id(), ProjectFeature::distribution}));
}

TEST_F(ProjectDetailBlocTest, AStaleLoadIsIgnored)
{
    signInWithTwoProjects();
    // Counted from the listings made so far: if there was one, call 2 is A's and is held back,
    // while call 3 is B's and passes.
    repository->gatedListCall = repository->listCalls + 1;
    detail->add(InitializeProjectDetail{a.id()});
    detail->add(InitializeProjectDetail{b.id()});
    ASSERT_TRUE(waitForState(ProjectDetailLoaded{b.id(), ProjectFeature::photoSelection}));
    repository->listGate.open();
    // Equal counters mean that A's late answer has left the repository too; settle() then gives
    // the bloc time to handle it before the state is checked.
    ASSERT_TRUE(waitFor([&] { return repository->listsAnswered == repository->listCalls; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(detail->state(), (ProjectDetailState{ProjectDetailLoaded{b.id(), ProjectFeature::photoSelection}}));
}

TEST_F(ProjectDetailBlocTest, RefreshLoadsTheCurrentProjectAgain)
{
    signInWithTwoProjects();
    detail->add(RefreshProjectDetail{});
    ASSERT_TRUE(settle());
    // With no project opened yet there is nothing to refresh, so the state stays initial.
    EXPECT_EQ(detail->state(), ProjectDetailState{ProjectDetailInitial{}});
    detail->add(InitializeProjectDetail{a.id()});
    ASSERT_TRUE(waitForState(ProjectDetailLoaded{a.id(), ProjectFeature::photoSelection}));
    // The state after the refresh equals the one before it, so only the number of listings proves
    // that a load took place.
    const int calls = repository->listCalls;
    detail->add(RefreshProjectDetail{});
    EXPECT_TRUE(waitFor([&] { return repository->listCalls == calls + 1; }));
    EXPECT_TRUE(waitForState(ProjectDetailLoaded{a.id(), ProjectFeature::photoSelection}));
}

TEST(ProjectDetailText, StateTextForm)
{
    EXPECT_EQ(core::toText(ProjectDetailState{ProjectDetailLoaded{QStringLiteral("7"), ProjectFeature::digitalAlbum}}),
              QStringLiteral("ProjectDetailState.loaded(projectId: 7, activeFeature: ProjectFeature.digitalAlbum)"));
    EXPECT_EQ(core::toText(skeleton::SkeletonState{skeleton::SkeletonInitial{}}), QStringLiteral("SkeletonState.initial()"));
}

} // namespace
} // namespace kv::test
