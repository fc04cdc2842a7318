// Forwards to the cloud data source, and stores prepared photos: in batches of 5, one photo at
// a time, a batch passed over up to 3 times while none of it is stored. Each photo's record
// is appended, and removed, in one transaction, so overlapping runs and deletions never lose
// one another's records; within this instance the changes of one distribution's list also run
// in turn, so they never use up the transaction's attempts on one another.
#pragma once

#include "features/distribution/data/datasources/distribution_remote_datasource.h"
#include "core/utils/keyed_serial_queue.h"
#include "features/distribution/domain/repositories/distribution_repository.h"

#include <memory>

namespace kv::distribution {

class DistributionRepositoryImpl : public DistributionRepository {
public:
    static constexpr int kBatchSize = 5;
    static constexpr int kBatchPasses = 3;

    explicit DistributionRepositoryImpl(std::shared_ptr<DistributionRemoteDatasource> datasource);

    QCoro::Task<core::Result<DistributionEntity>> getDistribution(QString projectId) override;
    QCoro::Task<core::Result<DistributionEntity>> createDistribution(DistributionEntity distribution) override;
    QCoro::Task<core::Result<DistributionEntity>> updateDistribution(DistributionEntity distribution) override;
    QCoro::Task<core::Result<QString>> publishDistribution(QString distributionId) override;
    QCoro::Task<core::Result<bool>> unpublishDistribution(QString distributionId) override;
    QCoro::Task<core::Result<QString>> updateDistributionUrl(QString distributionId) override;
    QCoro::Task<core::Result<QList<DistributionPhoto>>> uploadPhotos(QString distributionId,
                                                                     QList<PhotoData> photos) override;
    QCoro::Task<core::Result<bool>> deletePhoto(QString distributionId, QString photoId) override;

private:
    QCoro::Task<core::Result<QList<DistributionPhoto>>> uploadPhotoBatch(QString distributionId, QList<PhotoData> batch);
    QCoro::Task<core::Result<DistributionPhoto>> uploadSinglePhoto(QString distributionId, PhotoData photo);
    // Appends the photo's record unless one with its id is there; "updatedAt" becomes the
    // store's time.
    QCoro::Task<core::Result<core::Unit>> addPhotoToFirestore(QString distributionId, DistributionPhoto photo);
    QCoro::Task<core::Result<core::Unit>> removePhotoRecord(QString distributionId, QString photoId);

    std::shared_ptr<DistributionRemoteDatasource> m_datasource;
    core::KeyedSerialQueue m_photoListChanges;
};

} // namespace kv::distribution
