// Built from the repository for completeness; nothing in the program calls it.
#pragma once

#include "features/distribution/domain/repositories/distribution_repository.h"

#include <memory>

namespace kv::distribution {

class GetDistributionUseCase {
public:
    explicit GetDistributionUseCase(std::shared_ptr<DistributionRepository> repository) : m_repository(std::move(repository)) {}
    QCoro::Task<core::Result<DistributionEntity>> call(QString projectId) { return m_repository->getDistribution(std::move(projectId)); }

private:
    std::shared_ptr<DistributionRepository> m_repository;
};

} // namespace kv::distribution
