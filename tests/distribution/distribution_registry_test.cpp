/*
 * Checks the distribution rows of the service registry and then puts them to work. The first half
 * compares the order of ten registered types and the class behind the repository interface. The
 * second half stores a distribution and drives two use cases taken from the registry against it.
 * Lookup goes by project id and publishing by the distribution's own id, so both ids of the stored
 * model are used.
 */
#include "core/di/service_locator.h"
#include "distribution_fixture.h"
#include "features/distribution/data/repositories/distribution_repository_impl.h"
#include "features/distribution/domain/usecases/get_distribution_usecase.h"
#include "features/distribution/domain/usecases/publish_distribution_usecase.h"
#include "features/distribution/domain/usecases/update_distribution_usecase.h"
#include "features/distribution/domain/usecases/upload_photos_usecase.h"
#include "features/portfolio/data/datasources/portfolio_remote_data_source.h"
#include "features/portfolio/domain/repositories/portfolio_repository.h"
#include "features/portfolio/domain/usecases/duplicate_portfolio_usecase.h"
#include "features/skeleton/presentation/bloc/skeleton_bloc.h"
#include "registry_rows.h"

#include <typeindex>

namespace kv::test {
namespace {

using namespace kv::distribution;
using kv::core::sl;

using DistributionRegistryTest = FreshContainerTest<DistributionTest>;

TEST_F(DistributionRegistryTest, RowsStandAtTheirPlacesAndTheUseCasesShareTheRepository)
{
    const std::vector<std::type_index> rows{
        typeid(portfolio::PortfolioRemoteDataSource), typeid(DistributionRemoteDatasource),
        typeid(portfolio::PortfolioRepository),       typeid(DistributionRepository),
        typeid(portfolio::DuplicatePortfolioUseCase), typeid(GetDistributionUseCase),
        typeid(UpdateDistributionUseCase),            typeid(PublishDistributionUseCase),
        typeid(UploadPhotosUseCase),                  typeid(skeleton::SkeletonBloc),
    };
    // A fatal assertion inside the helper only leaves the helper; the macro is what stops this
    // test before it resolves types that may not be registered.
    ASSERT_NO_FATAL_FAILURE(expectRegisteredInOrder(rows));
    EXPECT_TRUE(std::dynamic_pointer_cast<DistributionRepositoryImpl>(sl.getShared<DistributionRepository>()));

    // The registry's use case reaches the store through the registry's repository.
    const DistributionModel d = storedDistribution("registry");
    const core::Result<DistributionEntity> found = await(sl.getShared<GetDistributionUseCase>()->call(d.projectId));
    ASSERT_TRUE(found.isValue()) << found.failure()->message().toStdString();
    EXPECT_EQ(found.value().id, d.id);
    const core::Result<QString> link = await(sl.getShared<PublishDistributionUseCase>()->call(d.id));
    // Only the tail of the link is pinned, the path plus the id, so the test does not depend on
    // the host in front of it.
    EXPECT_TRUE(link.value().endsWith(QStringLiteral("/app/distributions/") + d.id));
}

} // namespace
} // namespace kv::test
