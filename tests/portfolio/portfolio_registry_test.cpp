#include "container/injection_container.h"
#include "core/di/service_locator.h"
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

#include <algorithm>
#include <typeindex>

namespace kv::test {
namespace {

using namespace kv::portfolio;
using kv::core::sl;

class PortfolioRegistryTest : public PortfolioTest {
protected:
    void SetUp() override
    {
        sl.reset();
        kv::container::init();
    }
    void TearDown() override
    {
        sl.setCreationObserver({});
        sl.reset();
    }
};

TEST_F(PortfolioRegistryTest, RowsStandAtTheirPlacesAndTheContainerBuildsItsChainInOrder)
{
    const auto& order = sl.registrationOrder();
    const auto position = [&](std::type_index type) { return std::find(order.begin(), order.end(), type) - order.begin(); };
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
    for (size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_LT(position(rows[i]), std::ssize(order));
        EXPECT_LT(position(rows[i - 1]), position(rows[i]));
    }

    std::vector<std::type_index> built;
    sl.setCreationObserver([&](std::type_index type) { built.push_back(type); });
    auto& container = sl.get<PortfolioManagementBloc>();
    const std::vector<std::type_index> expected{
        typeid(PortfolioRemoteDataSource), typeid(PortfolioRepository),     typeid(GetPortfoliosUseCase),
        typeid(CreatePortfolioUseCase),    typeid(UpdatePortfolioUseCase),  typeid(DeletePortfolioUseCase),
        typeid(PublishPortfolioUseCase),   typeid(ArchivePortfolioUseCase), typeid(DuplicatePortfolioUseCase),
        typeid(core::SignedInUserService), typeid(PortfolioManagementBloc),
    };
    EXPECT_EQ(built, expected);
    EXPECT_TRUE(std::holds_alternative<PortfolioInitial>(container.state()));
    EXPECT_TRUE(container.portfolios().isEmpty());
    container.close();
}

} // namespace
} // namespace kv::test
