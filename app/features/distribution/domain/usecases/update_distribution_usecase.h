// Built from the repository for completeness; nothing in the program calls it.
#pragma once

#include "features/distribution/domain/repositories/distribution_repository.h"

#include <memory>

namespace kv::distribution {

class UpdateDistributionUseCase {
public:
    explicit UpdateDistributionUseCase(std::shared_ptr<DistributionRepository> repository) : m_repository(std::move(repository)) {}
    QCoro::Task<core::Result<DistributionEntity>> call(DistributionEntity distribution) { return m_repository->updateDistribution(std::move(distribution)); }

private:
    std::shared_ptr<DistributionRepository> m_repository;
};

} // namespace kv::distribution
