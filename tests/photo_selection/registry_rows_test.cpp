/*
 * Checks where the photo selection types stand in the service locator and in what order their
 * objects are built. Every test fills the global locator through container::init, then either
 * compares positions in the registration order or records creations through an observer. Positions
 * are checked against a neighbouring type, so rows added further up do not break the tests.
 */
#include "container/injection_container.h"
#include "core/di/service_locator.h"
#include "features/authentication/domain/repositories/authentication_repo.h"
#include "features/home/data/datasources/home_remote_datasource.h"
#include "features/home/domain/usecases/update_project_usecase.h"
#include "features/photo_selection/data/datasources/photo_selection_remote_datasource.h"
#include "features/photo_selection/domain/usecases/create_raw_file_references_usecase.h"
#include "features/photo_selection/domain/usecases/create_remote_files_usecase.h"
#include "features/photo_selection/domain/usecases/delete_raw_file_references_usecase.h"
#include "features/photo_selection/domain/usecases/delete_remote_files_usecase.h"
#include "features/photo_selection/domain/usecases/get_photo_selection_project_usecase.h"
#include "features/photo_selection/domain/usecases/upload_raw_file_usecase.h"
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"
#include "features/authentication/presentation/bloc/authentication_bloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <typeindex>
#include <vector>

namespace kv::test {
namespace {

using core::sl;
namespace ps = photo_selection;

// Gives each test a freshly filled locator and leaves it empty afterwards, since the locator is
// shared by the whole process.
class RegistryRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops whatever is still registered, so that init starts from an empty locator.
        sl.reset();
        container::init();
    }
    void TearDown() override
    {
        // The tests' observers hold a reference to a local vector that is gone once the test body
        // ends, so the observer is cleared before anything else touches the locator.
        sl.setCreationObserver({});
        sl.reset();
    }
    // Index of the type in the registration order; a type that is not registered gives the number
    // of registered types.
    static size_t positionOf(std::type_index type)
    {
        const auto& order = sl.registrationOrder();
        return size_t(std::find(order.begin(), order.end(), type) - order.begin());
    }
};

TEST_F(RegistryRowsTest, PhotoSelectionRowsStandAtTheirPlaces)
{
    EXPECT_EQ(
        positionOf(typeid(ps::PhotoSelectionRemoteDatasource)), positionOf(typeid(home::HomeRemoteDatasource)) + 1);
    EXPECT_EQ(positionOf(typeid(ps::PhotoSelectionRepo)), positionOf(typeid(auth::AuthenticationRepo)) + 1);
    // Listed in the expected order. With UpdateProjectUseCase at position p, the first stands at p
    // + 1 and UploadRawFileUsecase, at index 3, at p + 4.
    const std::vector<std::type_index> usecases{typeid(ps::CreateRawFileReferencesUsecase),
        typeid(ps::DeleteRawFileReferencesUsecase), typeid(ps::GetPhotoSelectionProjectUsecase),
        typeid(ps::UploadRawFileUsecase), typeid(ps::CreateRemoteFilesUsecase), typeid(ps::DeleteRemoteFilesUsecase)};
    const size_t after = positionOf(typeid(home::UpdateProjectUseCase));
    for (size_t i = 0; i < usecases.size(); ++i)
        EXPECT_EQ(positionOf(usecases[i]), after + 1 + i) << i;
}

// The observer sees the datasource, then the repository, then the use case, so what an object
// depends on is reported before the object itself.
TEST_F(RegistryRowsTest, UseCasesShareOneRepositoryBuiltOnFirstUse)
{
    std::vector<std::type_index> built;
    sl.setCreationObserver([&](std::type_index type) { built.push_back(type); });
    sl.get<ps::UploadRawFileUsecase>();
    EXPECT_EQ(built,
        (std::vector<std::type_index>{typeid(ps::PhotoSelectionRemoteDatasource), typeid(ps::PhotoSelectionRepo),
            typeid(ps::UploadRawFileUsecase)}));
    // With the record emptied, the second use case must appear alone: a second repository or
    // datasource would show up here.
    built.clear();
    sl.get<ps::DeleteRemoteFilesUsecase>();
    EXPECT_EQ(built, (std::vector<std::type_index>{typeid(ps::DeleteRemoteFilesUsecase)}));
}

TEST_F(RegistryRowsTest, TheContainerFollowsTheAccountsContainerAndIsBuiltFromTheSixUseCases)
{
    EXPECT_EQ(positionOf(typeid(ps::PhotoSelectionBloc)), positionOf(typeid(auth::AuthenticationBloc)) + 1);
    std::vector<std::type_index> built;
    sl.setCreationObserver([&](std::type_index type) { built.push_back(type); });
    const auto bloc = sl.getShared<ps::PhotoSelectionBloc>();
    // Asking again gives the same object. The record is compared after this call, so it also shows
    // that nothing was built a second time.
    EXPECT_EQ(bloc, sl.getShared<ps::PhotoSelectionBloc>());
    EXPECT_EQ(built,
        (std::vector<std::type_index>{typeid(ps::PhotoSelectionRemoteDatasource), typeid(ps::PhotoSelectionRepo),
            typeid(ps::CreateRawFileReferencesUsecase), typeid(ps::DeleteRawFileReferencesUsecase),
            typeid(ps::GetPhotoSelectionProjectUsecase), typeid(ps::UploadRawFileUsecase),
            typeid(ps::CreateRemoteFilesUsecase), typeid(ps::DeleteRemoteFilesUsecase), typeid(ps::PhotoSelectionBloc)}));
    // Building the bloc must not start any work that moves it out of its first state.
    EXPECT_TRUE(std::holds_alternative<ps::PhotoSelectionInitial>(bloc->state()));
}

} // namespace
} // namespace kv::test
