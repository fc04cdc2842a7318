#include "album_fixture.h"

#include "container/injection_container.h"
#include "core/di/service_locator.h"
#include "features/authentication/data/datasources/authentication_remote_datasource.h"
#include "features/authentication/domain/usecases/get_user_usercase.h"
#include "features/photo_selection/data/repositories/photo_selection_repo_impl.h"
#include "features/portfolio/data/datasources/portfolio_remote_data_source.h"
#include "features/portfolio/data/repositories/portfolio_repository_impl.h"
#include "features/portfolio/domain/usecases/create_portfolio_usecase.h"
#include "features/digital_album/presentation/bloc/digital_album_bloc.h"
#include "features/skeleton/presentation/bloc/project_detail_bloc.h"

#include <algorithm>
#include <typeindex>

namespace kv::test {
namespace {

using namespace kv::digital_album;
using kv::core::sl;

class AlbumRegistryTest : public AlbumTest {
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

TEST_F(AlbumRegistryTest, RowsStandAtTheirPlacesAndTheContainerBuildsItsChainInOrder)
{
    const auto& order = sl.registrationOrder();
    const auto position = [&](std::type_index type) { return std::find(order.begin(), order.end(), type) - order.begin(); };
    const std::vector<std::type_index> rows{
        typeid(auth::AuthenticationRemoteDatasource), typeid(DigitalAlbumRemoteDatasource),
        typeid(portfolio::PortfolioRemoteDataSource),  typeid(photo_selection::PhotoSelectionRepo),
        typeid(DigitalAlbumRepository),                typeid(portfolio::PortfolioRepository),
        typeid(auth::GetUserUsercase),                 typeid(CreateDigitalAlbumUsecase),
        typeid(GetDigitalAlbumUsecase),                typeid(AddPageToAlbumUsecase),
        typeid(GenerateDigitalAlbumUsecase),           typeid(ShareDigitalAlbumUsecase),
        typeid(portfolio::CreatePortfolioUseCase),     typeid(DigitalAlbumBloc),
        typeid(skeleton::ProjectDetailBloc),
    };
    for (size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_LT(position(rows[i]), std::ssize(order));
        EXPECT_LT(position(rows[i - 1]), position(rows[i]));
    }

    std::vector<std::type_index> built;
    sl.setCreationObserver([&](std::type_index type) { built.push_back(type); });
    auto& container = sl.get<DigitalAlbumBloc>();
    const std::vector<std::type_index> expected{
        typeid(DigitalAlbumRemoteDatasource), typeid(DigitalAlbumRepository),      typeid(CreateDigitalAlbumUsecase),
        typeid(GetDigitalAlbumUsecase),       typeid(AddPageToAlbumUsecase),       typeid(GenerateDigitalAlbumUsecase),
        typeid(ShareDigitalAlbumUsecase),     typeid(DigitalAlbumBloc),
    };
    EXPECT_EQ(built, expected);
    EXPECT_TRUE(std::holds_alternative<album_state::Initial>(container.state()));
    container.close();
}

} // namespace
} // namespace kv::test
