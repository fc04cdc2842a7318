#include "container/injection_container.h"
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

#include <algorithm>
#include <typeindex>

namespace kv::test {
namespace {

using namespace kv::distribution;
using kv::core::sl;

class DistributionRegistryTest : public DistributionTest {
protected:
    void SetUp() override
    {
        DistributionTest::SetUp();
        sl.reset();
        kv::container::init();
    }
    void TearDown() override { sl.reset(); }
};

TEST_F(DistributionRegistryTest, RowsStandAtTheirPlacesAndTheUseCasesShareTheRepository)
{
    const auto& order = sl.registrationOrder();
    const auto position = [&](std::type_index type) { return std::find(order.begin(), order.end(), type) - order.begin(); };
    const std::vector<std::type_index> rows{
        typeid(portfolio::PortfolioRemoteDataSource), typeid(DistributionRemoteDatasource),
        typeid(portfolio::PortfolioRepository),       typeid(DistributionRepository),
        typeid(portfolio::DuplicatePortfolioUseCase), typeid(GetDistributionUseCase),
        typeid(UpdateDistributionUseCase),            typeid(PublishDistributionUseCase),
        typeid(UploadPhotosUseCase),                  typeid(skeleton::SkeletonBloc),
    };
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        ASSERT_LT(position(rows[i]), std::ptrdiff_t(order.size())) << rows[i].name();
        EXPECT_LT(position(rows[i]), position(rows[i + 1])) << rows[i].name();
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<DistributionRepositoryImpl>(sl.getShared<DistributionRepository>()));

    // The registry's use case reaches the store through the registry's repository.
    const DistributionModel d = storedDistribution("registry");
    const core::Result<DistributionEntity> found = await(sl.getShared<GetDistributionUseCase>()->call(d.projectId));
    ASSERT_TRUE(found.isValue()) << found.failure()->message().toStdString();
    EXPECT_EQ(found.value().id, d.id);
    const core::Result<QString> link = await(sl.getShared<PublishDistributionUseCase>()->call(d.id));
    EXPECT_TRUE(link.value().endsWith(QStringLiteral("/app/distributions/") + d.id));
}

} // namespace
} // namespace kv::test
