// The distribution tab of the project-detail shell: a container of its own at each showing.
#include "app_routes/app_router.h"
#include "app_routes/kavisto.h"
#include "core/bloc/bloc_provider.h"
#include "core/di/service_locator.h"
#include "core/router/router.h"
#include "distribution_fixture.h"
#include "features/distribution/presentation/bloc/distribution_bloc.h"
#include "features/distribution/presentation/pages/distribution_editor_page.h"
#include "features/home/domain/entities/project_entity.h"
#include "features/portfolio/presentation/bloc/portfolio_management_bloc.h"
#include "features/skeleton/presentation/bloc/project_detail_bloc.h"
#include "features/skeleton/presentation/widgets/project_feature_views.h"
#include "registry_rows.h"

#include <QVBoxLayout>

#include <typeindex>

namespace kv::test {
namespace {

using namespace kv::distribution;
using kv::core::sl;

using DistributionTabTest = FreshContainerTest<DistributionTest>;

// Finds the provider scope below the view and reads its container. A view without a scope gives
// null, which the tests assert on before using the result.
std::shared_ptr<DistributionBloc> tabContainer(QWidget* view)
{
    auto* scope = view->findChild<core::ProviderScope*>();
    return scope ? scope->read<DistributionBloc>() : nullptr;
}

TEST_F(DistributionTabTest, EachShowingMakesItsOwnContainerFromTheRegistrysRepository)
{
    // Besides the order, this makes sure the types resolved further down are registered; a fatal
    // failure in the helper ends the test here.
    ASSERT_NO_FATAL_FAILURE(expectRegisteredInOrder(
        {typeid(skeleton::ProjectDetailBloc), typeid(DistributionBloc), typeid(portfolio::PortfolioManagementBloc)}));
    core::Router router;
    app_routes::configureRoutes(router);
    const DistributionModel d = storedDistribution("tab");
    const home::ProjectEntity project(d.projectId, QStringLiteral("Tab"), QString(), core::DateTime::now(),
                                      core::DateTime::now());
    QWidget host;
    new QVBoxLayout(&host);
    host.resize(1200, 800);
    host.show();

    // The view is built as a child of the host, which would delete it too. The test deletes it
    // earlier by hand to observe what closing a showing does.
    QWidget* first = skeleton::ProjectFeatureViews::build(skeleton::ProjectFeature::distribution, project, &host);
    host.layout()->addWidget(first);
    const std::shared_ptr<DistributionBloc> firstBloc = tabContainer(first);
    ASSERT_NE(firstBloc, nullptr);
    ASSERT_NE(first->findChild<DistributionEditorPage*>(), nullptr);
    // The page loads its project as soon as it is built.
    ASSERT_TRUE(waitFor([&] {
        const auto* l = core::as<distribution_state::DistributionLoaded>(firstBloc->state());
        return l && l->distribution.id == d.id;
    }));
    // The shared pointer taken above keeps the container alive past its view, so its closed state
    // can still be read. It also keeps the address in use, which makes the later inequality with
    // the second container meaningful.
    delete first;
    EXPECT_TRUE(firstBloc->isClosed());

    QWidget* second = skeleton::ProjectFeatureViews::build(skeleton::ProjectFeature::distribution, project, &host);
    const std::shared_ptr<DistributionBloc> secondBloc = tabContainer(second);
    ASSERT_NE(secondBloc, nullptr);
    EXPECT_NE(secondBloc, firstBloc);
    EXPECT_FALSE(secondBloc->isClosed());
    // Resolved only after both showings, so the registry's container can be compared with the
    // tab's own. All three must share one repository, while the containers themselves differ.
    const auto registryBloc = sl.getShared<DistributionBloc>();
    EXPECT_NE(secondBloc, registryBloc);
    const auto repository = sl.getShared<DistributionRepository>();
    EXPECT_EQ(firstBloc->repository(), repository);
    EXPECT_EQ(secondBloc->repository(), repository);
    EXPECT_EQ(registryBloc->repository(), repository);
    // The registry's container is left alone by the tab.
    EXPECT_TRUE(core::is<distribution_state::DistributionInitial>(registryBloc->state()));
    delete second;
}

// The router outlives a single test, so it is reset before the root view is built and again at the
// end, leaving no pages of this test to the next one.
TEST_F(DistributionTabTest, TheRootViewHandsOutTheRegistrysContainerOnFirstRead)
{
    core::AppRouter::resetForTests();
    {
        core::Kavisto root;
        root.resize(1000, 700);
        // Building the root view must not create the container yet. The read through the current
        // page on the next line is what creates it.
        EXPECT_FALSE(sl.isCreated<DistributionBloc>());
        auto& bloc = core::BlocProvider::of<DistributionBloc>(core::AppRouter::router().currentPage());
        // Addresses are compared, so this proves it is the same object and not an equal one.
        EXPECT_EQ(&bloc, &sl.get<DistributionBloc>());
    }
    // The root's provider closes it with the view.
    EXPECT_TRUE(sl.get<DistributionBloc>().isClosed());
    core::AppRouter::resetForTests();
}

} // namespace
} // namespace kv::test
