/*
 * Checks how the app's container is filled for the digital album feature and what it builds on
 * request. The test first compares fifteen types with the registered order, then requests the
 * album bloc while recording each type the container constructs. The recorded list must match
 * exactly, so building the bloc may not pull in services of the other features.
 */
#include "album_fixture.h"

#include "features/authentication/data/datasources/authentication_remote_datasource.h"
#include "features/authentication/domain/usecases/get_user_usercase.h"
#include "features/photo_selection/data/repositories/photo_selection_repo_impl.h"
#include "features/portfolio/data/datasources/portfolio_remote_data_source.h"
#include "features/portfolio/data/repositories/portfolio_repository_impl.h"
#include "features/portfolio/domain/usecases/create_portfolio_usecase.h"
#include "features/digital_album/presentation/bloc/digital_album_bloc.h"
#include "features/skeleton/presentation/bloc/project_detail_bloc.h"
#include "registry_rows.h"

#include <typeindex>

namespace kv::test {
namespace {

using namespace kv::digital_album;

using AlbumRegistryTest = FreshContainerTest<AlbumTest>;

TEST_F(AlbumRegistryTest, RowsStandAtTheirPlacesAndTheContainerBuildsItsChainInOrder)
{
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
    // A fatal assertion inside a helper only leaves that helper; this wrapper also ends the test,
    // so nothing is built on a wrong order.
    ASSERT_NO_FATAL_FAILURE(expectRegisteredInOrder(rows));

    std::vector<std::type_index> built;
    auto& container = getRecordingBuilds<DigitalAlbumBloc>(built);
    // Dependencies come before their users: the data source, the repository on top of it, the five
    // use cases, and the bloc last.
    const std::vector<std::type_index> expected{
        typeid(DigitalAlbumRemoteDatasource), typeid(DigitalAlbumRepository),      typeid(CreateDigitalAlbumUsecase),
        typeid(GetDigitalAlbumUsecase),       typeid(AddPageToAlbumUsecase),       typeid(GenerateDigitalAlbumUsecase),
        typeid(ShareDigitalAlbumUsecase),     typeid(DigitalAlbumBloc),
    };
    EXPECT_EQ(built, expected);
    // Despite its name, the variable refers to the bloc, which must not have left its initial
    // state merely by being built.
    EXPECT_TRUE(std::holds_alternative<album_state::Initial>(container.state()));
    container.close();
}

} // namespace
} // namespace kv::test
