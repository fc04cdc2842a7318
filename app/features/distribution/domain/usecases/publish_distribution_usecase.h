// Built from the repository for completeness; nothing in the program calls it.
#pragma once

#include "features/distribution/domain/repositories/distribution_repository.h"

#include <memory>

namespace kv::distribution {

class PublishDistributionUseCase {
public:
    explicit PublishDistributionUseCase(std::shared_ptr<DistributionRepository> repository) : m_repository(std::move(repository)) {}
    QCoro::Task<core::Result<QString>> call(QString distributionId) { return m_repository->publishDistribution(std::move(distributionId)); }

private:
    std::shared_ptr<DistributionRepository> m_repository;
};

} // namespace kv::distribution
