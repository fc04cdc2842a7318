// Built from the repository for completeness; nothing in the program calls it.
#pragma once

#include "features/distribution/domain/repositories/distribution_repository.h"

#include <memory>

namespace kv::distribution {

class UploadPhotosUseCase {
public:
    explicit UploadPhotosUseCase(std::shared_ptr<DistributionRepository> repository) : m_repository(std::move(repository)) {}
    QCoro::Task<core::Result<QList<DistributionPhoto>>> call(QString distributionId, QList<PhotoData> photos) { return m_repository->uploadPhotos(std::move(distributionId), std::move(photos)); }

private:
    std::shared_ptr<DistributionRepository> m_repository;
};

} // namespace kv::distribution
