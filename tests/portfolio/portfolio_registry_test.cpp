/*
 * Checks two orders for the portfolio feature: the order in which its types are registered among
 * those of other features, and the order in which they are built when PortfolioManagementBloc is
 * requested. Both are compared as lists of type_index, so a moved or additional build step shows
 * up as a difference. The test uses FreshContainerTest, because builds can be recorded only for
 * objects that do not exist yet.
 */
#include "features/authentication/data/datasources/authentication_remote_datasource.h"
#include "features/authentication/data/repositories/authentication_repo_impl.h"
#include "features/authentication/domain/usecases/get_user_usercase.h"
#include "features/home/data/datasources/home_remote_datasource.h"
#include "features/home/data/repositories/home_repository_impl.h"
#include "features/home/domain/usecases/create_project_usecase.h"
#include "features/skeleton/presentation/bloc/project_detail_bloc.h"
#include "features/skeleton/presentation/bloc/skeleton_bloc.h"
#include "core/services/network/network_connectivity_service.h"
#include "portfolio_fixture.h"
#include "registry_rows.h"

#include <typeindex>

namespace kv::test {
namespace {

using namespace kv::portfolio;

using PortfolioRegistryTest = FreshContainerTest<PortfolioTest>;

TEST_F(PortfolioRegistryTest, RowsStandAtTheirPlacesAndTheContainerBuildsItsChainInOrder)
{
    // Data sources come first, then repositories, use cases, blocs and the network service. Types
    // of other features stand between the portfolio ones, which ties the portfolio rows to their
    // neighbours.
    const std::vector<std::type_index> rows{
        typeid(auth::AuthenticationRemoteDatasource), typeid(PortfolioRemoteDataSource),
        typeid(home::HomeRepository),                 typeid(auth::AuthenticationRepo),
        typeid(PortfolioRepository),                  typeid(home::CreateProjectUseCase),
        typeid(auth::GetUserUsercase),                typeid(CreatePortfolioUseCase),
        typeid(UpdatePortfolioUseCase),               typeid(GetPortfoliosUseCase),
        typeid(DeletePortfolioUseCase),               typeid(PublishPortfolioUseCase),
        typeid(ArchivePortfolioUseCase),              typeid(DuplicatePortfolioUseCase),
        typeid(skeleton::SkeletonBloc),               typeid(skeleton::ProjectDetailBloc),
        typeid(PortfolioManagementBloc),              typeid(core::NetworkConnectivityService),
    };
    // A fatal failure inside a helper ends just that helper; this wrapper makes it end the test
    // too.
    ASSERT_NO_FATAL_FAILURE(expectRegisteredInOrder(rows));

    std::vector<std::type_index> built;
    auto& container = getRecordingBuilds<PortfolioManagementBloc>(built);
    // Dependencies come before what needs them, so the bloc is last. The list follows the order of
    // need, not of registration: GetPortfoliosUseCase is built before CreatePortfolioUseCase here
    // but registered after it. The data source and the repository appear once, although seven use
    // cases follow them.
    const std::vector<std::type_index> expected{
        typeid(PortfolioRemoteDataSource), typeid(PortfolioRepository),     typeid(GetPortfoliosUseCase),
        typeid(CreatePortfolioUseCase),    typeid(UpdatePortfolioUseCase),  typeid(DeletePortfolioUseCase),
        typeid(PublishPortfolioUseCase),   typeid(ArchivePortfolioUseCase), typeid(DuplicatePortfolioUseCase),
        typeid(core::SignedInUserService), typeid(PortfolioManagementBloc),
    };
    EXPECT_EQ(built, expected);
    // Building the bloc must not start a load by itself: it begins in the initial state with an
    // empty list.
    EXPECT_TRUE(std::holds_alternative<PortfolioInitial>(container.state()));
    EXPECT_TRUE(container.portfolios().isEmpty());
    container.close();
}

} // namespace
} // namespace kv::test
