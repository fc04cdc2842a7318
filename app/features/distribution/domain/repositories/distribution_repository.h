// The distributions as the state container sees them; every operation answers a failure or a
// value and never throws.
#pragma once

#include "core/errors/result.h"
#include "features/distribution/domain/entities/distribution_entity.h"
#include "features/distribution/domain/services/upload_manager.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace kv::distribution {

class DistributionRepository {
public:
    virtual ~DistributionRepository() = default;

    virtual QCoro::Task<core::Result<DistributionEntity>> getDistribution(QString projectId) = 0;
    virtual QCoro::Task<core::Result<DistributionEntity>> createDistribution(DistributionEntity distribution) = 0;
    virtual QCoro::Task<core::Result<DistributionEntity>> updateDistribution(DistributionEntity distribution) = 0;
    // Answers the share link.
    virtual QCoro::Task<core::Result<QString>> publishDistribution(QString distributionId) = 0;
    virtual QCoro::Task<core::Result<bool>> unpublishDistribution(QString distributionId) = 0;
    virtual QCoro::Task<core::Result<QString>> updateDistributionUrl(QString distributionId) = 0;
    // Stores the prepared photos and appends their records; answers the stored ones.
    virtual QCoro::Task<core::Result<QList<DistributionPhoto>>> uploadPhotos(QString distributionId,
                                                                             QList<PhotoData> photos) = 0;
    virtual QCoro::Task<core::Result<bool>> deletePhoto(QString distributionId, QString photoId) = 0;
};

} // namespace kv::distribution
