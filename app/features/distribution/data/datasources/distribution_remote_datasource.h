// The cloud side of the distribution feature: the "distributions" documents, the photo and
// thumbnail objects under the project's folder, the share link, and fixed user messages for
// storage errors. Every operation answers a ServerFailure or a value and never throws.
// The registry holds one instance; all of it runs on the UI thread.
#pragma once

#include "core/cloud/firestore.h"
#include "core/cloud/storage.h"
#include "core/errors/result.h"
#include "core/utils/keyed_serial_queue.h"
#include "core/utils/timeout.h"
#include "features/distribution/data/models/distribution_model.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>

#include <exception>
#include <memory>

namespace kv::distribution {

class DistributionRemoteDatasource {
public:
    // The default app's documents and the storage bucket of the deployment's cloud options.
    DistributionRemoteDatasource();
    // `sleep` measures every time limit and every wait between attempts (real timers when empty).
    DistributionRemoteDatasource(cloud::Firestore firestore, cloud::Storage storage, core::Sleep sleep = {});
    virtual ~DistributionRemoteDatasource() = default;
    DistributionRemoteDatasource(const DistributionRemoteDatasource&) = delete;
    DistributionRemoteDatasource& operator=(const DistributionRemoteDatasource&) = delete;

    // The repository changes the photo list through these.
    const cloud::Firestore& firestore() const { return m_firestore; }
    const core::Sleep& sleep() const { return m_sleep; }

    // The project's distribution, found by a query on "projectId" (the first one when there are
    // several): "Distribution not found for this project", or "Failed to fetch distribution: ...".
    virtual QCoro::Task<core::Result<DistributionModel>> getDistribution(QString projectId);
    // One distribution per project: creations for one project run in turn and look again
    // first; the one found is answered, else the entity is stored as a new document.
    virtual QCoro::Task<core::Result<DistributionEntity>> createDistribution(DistributionEntity distribution);
    // "name", "description" and "updatedAt" only; the document must exist.
    virtual QCoro::Task<core::Result<DistributionEntity>> updateDistribution(DistributionEntity distribution);
    // Publishes: answers the share link.
    virtual QCoro::Task<core::Result<QString>> generateShareUrl(QString distributionId);
    virtual QCoro::Task<core::Result<bool>> unpublishDistribution(QString distributionId);
    // Writes the link built from the current base; publishing state stays.
    virtual QCoro::Task<core::Result<QString>> updateDistributionUrl(QString distributionId);
    // Deletes the photo object and its thumbnail; an object already gone counts as deleted.
    virtual QCoro::Task<core::Result<bool>> deletePhoto(QString distributionId, QString photoId);
    // Stores the file as the photo's object with attempts, stall detection and limits by size;
    // answers its download URL.
    virtual QCoro::Task<core::Result<QString>> uploadPhoto(QString filePath, QString distributionId, QString photoId);
    // Stores thumbnail bytes in up to 3 attempts; answers the download URL.
    virtual QCoro::Task<core::Result<QString>> uploadThumbnail(QByteArray bytes, QString distributionId,
                                                               QString thumbnailName);

    // The user message for the last error of an upload, chosen by the error's code or our own
    // reason (never by a path in its text).
    static core::FailurePtr handleUploadError(const std::exception_ptr& error, const QString& name);
    // A copy of the process-wide table of running photo uploads, by photo id.
    static QHash<QString, std::shared_ptr<cloud::UploadTask>> activeUploadTasks();
    // shareLinkBaseUrl + "/app/distributions/" + id.
    static QString shareUrlFor(const QString& distributionId);

    // After an attempt's outcome was an error: the task's state, read again after 10 s while it
    // is still running; a task still running then is cancelled and the attempt fails as stuck.
    static QCoro::Task<cloud::TaskState> settleAfterError(cloud::UploadTask task, core::Sleep sleep);

private:
    cloud::DocumentReference document(const QString& distributionId) const;
    QCoro::Task<QString> uploadAttempt(QString filePath, QString distributionId, QString photoId, int attempt);
    QCoro::Task<QString> thumbnailAttempt(QByteArray bytes, QString distributionId, QString thumbnailName);
    QCoro::Task<core::Result<DistributionEntity>> createIfNone(DistributionEntity distribution);

    cloud::Firestore m_firestore;
    cloud::Storage m_storage;
    core::Sleep m_sleep;
    core::KeyedSerialQueue m_creations;
};

} // namespace kv::distribution
