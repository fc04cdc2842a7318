/*
 * Takes photos from the caller to stored objects and records, and passes the distribution's own
 * operations on to the datasource. uploadPhotos cuts the list into batches, uploadPhotoBatch sends
 * the photos of a batch one by one through uploadSinglePhoto, and that stores the photo, then its
 * thumbnail, then appends the record to the document's "photos" list. Deletion removes the objects
 * first and the record second. Both list changes rewrite the whole list inside a transaction and
 * pass through one queue keyed by distribution id.
 */
#include "features/distribution/data/repositories/distribution_repository_impl.h"

#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/models/collection_names.h"
#include "core/services/image_upload_service.h"
#include "features/distribution/data/models/distribution_photo_model.h"
#include "features/distribution/domain/distribution_errors.h"
#include "features/distribution/domain/upload_limits.h"

#include <chrono>
#include <stdexcept>

namespace kv::distribution {
namespace {

using namespace std::chrono_literals;

const QString kPhotosKey = QStringLiteral("photos");

// Call it only inside a catch block, because it reads the error being handled at that moment. The
// error's code goes into the failure beside the prefixed text.
core::FailurePtr caught(const char* prefix)
{
    const std::exception_ptr error = std::current_exception();
    return core::makeServerFailure(QString::fromLatin1(prefix) + errorTextForm(error), core::errorCode(error));
}

// The stored records; a missing or null field is an empty list.
ValueList storedPhotos(const cloud::DocumentSnapshot& document)
{
    const Value photos = document.get(kPhotosKey);
    if (photos.isNull())
        return {};
    // Another kind must not pass for an empty list: appendIn would then replace the field with a
    // list holding just the new record.
    if (!photos.isList())
        throw std::invalid_argument("distribution field \"photos\" must be a list");
    return photos.toList();
}

// A record whose "id" is missing or is not text matches no photo, so an append ignores it and a
// removal leaves it in place.
bool hasId(const Value& record, const QString& photoId)
{
    const Value* id = record.find(QStringLiteral("id"));
    return id && id->isString() && id->toString() == photoId;
}

// Transaction handlers take everything as arguments: a transaction may run them again.

QCoro::Task<core::Result<core::Unit>> appendIn(cloud::Transaction& transaction, cloud::DocumentReference target,
                                               ValueMap record, QString photoId)
{
    const cloud::DocumentSnapshot stored = co_await transaction.get(target);
    if (!stored.exists())
        co_return distributionNotFound();
    ValueList photos = storedPhotos(stored);
    // Makes the append repeatable: a photo id already in the list counts as success and nothing is
    // written.
    for (const Value& existing : photos) {
        if (hasId(existing, photoId)) {
            qCInfo(lcDistribution).noquote() << "Photo " + photoId + " is already in the distribution";
            co_return core::unit;
        }
    }
    photos.emplace_back(std::move(record));
    // The update replaces the whole "photos" field, so the list must be the one read in this same
    // transaction; an older copy would drop records added since.
    transaction.update(target, cloud::Fields{{Value(kPhotosKey), Value(std::move(photos))},
                                             {Value("updatedAt"), cloud::FieldValue::serverTimestamp()}});
    co_return core::unit;
}

QCoro::Task<core::Result<core::Unit>> removeIn(cloud::Transaction& transaction, cloud::DocumentReference target,
                                               QString photoId)
{
    const cloud::DocumentSnapshot stored = co_await transaction.get(target);
    if (!stored.exists())
        co_return distributionNotFound();
    ValueList photos = storedPhotos(stored);
    // Takes out each record with this id, should there be several. When none matches, the list is
    // written back with the same records and the removal still succeeds.
    std::erase_if(photos, [&photoId](const Value& record) { return hasId(record, photoId); });
    transaction.update(target, cloud::Fields{{Value(kPhotosKey), Value(std::move(photos))}});
    co_return core::unit;
}

// A free coroutine with parameters by value: its frame holds its own reference to the datasource
// and its own texts, so they last as long as the upload, whatever happens to the lambda that
// started it.
QCoro::Task<core::Result<QString>> storePhoto(std::shared_ptr<DistributionRemoteDatasource> datasource, QString file,
                                              QString distributionId, QString photoId)
{
    co_return co_await datasource->uploadPhoto(file, distributionId, photoId);
}

// Takes its arguments by value for the same reason as storePhoto; the thumbnail bytes must last
// until the upload ends.
QCoro::Task<core::Result<QString>> storeThumbnail(std::shared_ptr<DistributionRemoteDatasource> datasource,
                                                  QByteArray bytes, QString distributionId, QString name)
{
    co_return co_await datasource->uploadThumbnail(bytes, distributionId, name);
}

// The value of a stored object's result, or its failure raised as an error.
QString urlOrThrow(const core::Result<QString>& stored)
{
    if (stored.isFailure())
        throw DistributionError(stored.failure()->message());
    return stored.value();
}

} // namespace

DistributionRepositoryImpl::DistributionRepositoryImpl(std::shared_ptr<DistributionRemoteDatasource> datasource)
    : m_datasource(std::move(datasource))
{
}

QCoro::Task<core::Result<DistributionEntity>> DistributionRepositoryImpl::getDistribution(QString projectId)
{
    core::Result<DistributionModel> found = co_await m_datasource->getDistribution(projectId);
    if (found.isFailure())
        co_return found.failure();
    // Cutting the model down to its entity part loses nothing, since DistributionModel adds no
    // fields.
    co_return DistributionEntity(std::move(found).value());
}

QCoro::Task<core::Result<DistributionEntity>> DistributionRepositoryImpl::createDistribution(
    DistributionEntity distribution)
{
    co_return co_await m_datasource->createDistribution(std::move(distribution));
}

QCoro::Task<core::Result<DistributionEntity>> DistributionRepositoryImpl::updateDistribution(
    DistributionEntity distribution)
{
    co_return co_await m_datasource->updateDistribution(std::move(distribution));
}

QCoro::Task<core::Result<QString>> DistributionRepositoryImpl::publishDistribution(QString distributionId)
{
    co_return co_await m_datasource->generateShareUrl(distributionId);
}

QCoro::Task<core::Result<bool>> DistributionRepositoryImpl::unpublishDistribution(QString distributionId)
{
    co_return co_await m_datasource->unpublishDistribution(distributionId);
}

QCoro::Task<core::Result<QString>> DistributionRepositoryImpl::updateDistributionUrl(QString distributionId)
{
    co_return co_await m_datasource->updateDistributionUrl(distributionId);
}

// A partial success counts as success: the answer lists the photos that were stored, and failed
// batches are only logged. It is a failure when photos were given and none was stored, with the
// batch messages joined.
QCoro::Task<core::Result<QList<DistributionPhoto>>> DistributionRepositoryImpl::uploadPhotos(QString distributionId,
                                                                                             QList<PhotoData> photos)
{
    try {
        QList<DistributionPhoto> stored;
        QStringList errors;
        // Rounds up so that a remainder gets a batch of its own: kBatchSize + 1 photos make 2
        // batches, and an empty list makes 0.
        const qsizetype batches = (photos.size() + kBatchSize - 1) / kBatchSize;
        for (qsizetype k = 0; k < batches; ++k) {
            core::Result<QList<DistributionPhoto>> batch =
                co_await uploadPhotoBatch(distributionId, photos.mid(k * kBatchSize, kBatchSize));
            if (batch.isValue())
                stored.append(batch.value());
            else
                errors << QStringLiteral("Batch %1: %2").arg(k + 1).arg(batch.failure()->message());
            // The pause falls between batches only; there is none after the last.
            if (k + 1 < batches)
                co_await core::sleepOn(m_datasource->sleep(), 500ms);
        }
        if (!errors.isEmpty())
            qCWarning(lcDistribution).noquote() << "Photo upload errors: " + errors.join(QStringLiteral("; "));
        // An empty request is answered with an empty list, not with a failure.
        if (!stored.isEmpty() || photos.isEmpty())
            co_return stored;
        co_return core::makeServerFailure(errors.isEmpty() ? QStringLiteral("No photos were uploaded successfully")
                                                           : errors.join(QStringLiteral("; ")));
    } catch (...) {
        co_return caught("Failed to upload photos: ");
    }
}

// Repeats the whole batch only while a pass has stored nothing, up to kBatchPasses passes. As soon
// as one photo is stored the batch ends, so a stored photo is never sent again by a later pass.
QCoro::Task<core::Result<QList<DistributionPhoto>>> DistributionRepositoryImpl::uploadPhotoBatch(
    QString distributionId, QList<PhotoData> batch)
{
    QStringList errors;
    for (int pass = 1;; ++pass) {
        QList<DistributionPhoto> stored;
        // Messages of an earlier pass are dropped, so a final failure tells only what went wrong
        // in the last one.
        errors.clear();
        for (const PhotoData& photo : batch) {
            const core::Result<DistributionPhoto> one = co_await uploadSinglePhoto(distributionId, photo);
            if (one.isValue())
                stored.append(one.value());
            else
                errors << photo.name + QStringLiteral(": ") + one.failure()->message();
        }
        if (!stored.isEmpty())
            co_return stored;
        if (pass >= kBatchPasses)
            co_return core::makeServerFailure(errors.isEmpty() ? QStringLiteral("All photos in batch failed to upload")
                                                               : errors.join(QStringLiteral("; ")));
        // Reached only after a pass without any stored photo and with another pass to come.
        co_await core::sleepOn(m_datasource->sleep(), 2s);
    }
}

// Works in two stages. Inside the try, a failed result, a timeout or any other error ends in the
// same "Failed to upload photo" message. The record is appended after it, because the clean-up
// there has to await and a catch block cannot contain co_await.
QCoro::Task<core::Result<DistributionPhoto>> DistributionRepositoryImpl::uploadSinglePhoto(QString distributionId,
                                                                                           PhotoData photo)
{
    DistributionPhoto stored;
    try {
        // The time limit follows the size of the file itself, while the record below keeps the
        // size given in photo.size.
        const int64_t size = core::ImageUploadService::getImageFileSize(photo.file);
        const std::chrono::minutes limit = upload_limits::photoStoreLimit(size);
        const std::shared_ptr<DistributionRemoteDatasource> datasource = m_datasource;
        const QString file = photo.file;
        const QString photoId = photo.id;
        // The limit covers the datasource's whole upload, including its own repeated attempts.
        // urlOrThrow turns a failure into an exception, so the thumbnail is started only once the
        // photo has a URL.
        const QString url = urlOrThrow(co_await core::withTimeout<core::Result<QString>>(
            [datasource, file, distributionId, photoId] { return storePhoto(datasource, file, distributionId, photoId); },
            limit, QStringLiteral("Photo upload timeout after %1 minutes").arg(limit.count()), datasource->sleep()));
        const QByteArray bytes = photo.thumbnailBytes;
        // Photo id "p7" gives the thumbnail name "p7_thumb".
        const QString thumbnailName = photo.id + QStringLiteral("_thumb");
        const QString thumbnailUrl = urlOrThrow(co_await core::withTimeout<core::Result<QString>>(
            [datasource, bytes, distributionId, thumbnailName] {
                return storeThumbnail(datasource, bytes, distributionId, thumbnailName);
            },
            120s, QStringLiteral("Thumbnail upload timeout"), datasource->sleep()));
        // Built only when both URLs are known, so a record never names an object whose upload
        // failed. The upload date is this device's time after both uploads.
        stored = DistributionPhoto{
            .id = photo.id,
            .name = photo.name,
            .url = url,
            .thumbnailUrl = thumbnailUrl,
            .size = photo.size,
            .mimeType = photo.mimeType,
            .metadata = std::make_shared<const ValueMap>(photo.metadata),
            .uploadedAt = core::DateTime::now(),
            .faceDetections = photo.faceDetections,
            .faceEmbeddings = photo.faceEmbeddings,
        };
    } catch (...) {
        co_return core::makeServerFailure(QStringLiteral("Failed to upload photo ") + photo.name + QStringLiteral(": ")
                                          + errorTextForm(std::current_exception()));
    }
    // A record that cannot be appended after a second try would leave stored objects that no
    // record names: they are deleted and the photo counts as failed.
    core::Result<core::Unit> appended = co_await addPhotoToFirestore(distributionId, stored);
    if (appended.isFailure()) {
        qCWarning(lcDistribution).noquote() << "Warning: Failed to add photo " + stored.id + " to Firestore: "
                                    + appended.failure()->message() + " (trying once more)";
        // Trying again cannot add the photo twice: if the first write did arrive although a
        // failure was answered, appendIn finds the id and reports success.
        appended = co_await addPhotoToFirestore(distributionId, stored);
    }
    if (appended.isFailure()) {
        const QString reason = appended.failure()->message();
        // The result of the deletion is not looked at; the caller gets the reason why the append
        // failed.
        co_await m_datasource->deletePhoto(distributionId, stored.id);
        co_return core::makeServerFailure(QStringLiteral("Failed to upload photo ") + photo.name
                                          + QStringLiteral(": Exception: ") + reason);
    }
    co_return stored;
}

// Turns errors thrown along the way into a failure, which lets uploadSinglePhoto decide on a
// second try by looking at the result alone.
QCoro::Task<core::Result<core::Unit>> DistributionRepositoryImpl::addPhotoToFirestore(QString distributionId,
                                                                                     DistributionPhoto photo)
{
    try {
        const cloud::Firestore firestore = m_datasource->firestore();
        const cloud::DocumentReference target = firestore.collection(core::collections::distributions).doc(distributionId);
        const ValueMap record = DistributionPhotoModel(photo).toMap();
        const QString photoId = photo.id;
        // Removals use the same queue and key, so changes to one distribution's list from this
        // repository take turns; the transaction covers writers elsewhere.
        co_return co_await m_photoListChanges.run(distributionId, [firestore, target, record, photoId] {
            return firestore.runTransaction(appendIn, target, record, photoId);
        });
    } catch (...) {
        co_return caught("Failed to add photo to Firestore: ");
    }
}

// Has no try block of its own: a thrown error goes on to deletePhoto, which turns it into a
// failure.
QCoro::Task<core::Result<core::Unit>> DistributionRepositoryImpl::removePhotoRecord(QString distributionId,
                                                                                   QString photoId)
{
    const cloud::Firestore firestore = m_datasource->firestore();
    const cloud::DocumentReference target = firestore.collection(core::collections::distributions).doc(distributionId);
    co_return co_await m_photoListChanges.run(
        distributionId, [firestore, target, photoId] { return firestore.runTransaction(removeIn, target, photoId); });
}

// The record goes last, so if deleting the objects fails the photo is still listed and the
// deletion can be asked for again. If only the record's removal fails, a repeat gets past the
// objects, because the datasource counts those already gone as deleted.
QCoro::Task<core::Result<bool>> DistributionRepositoryImpl::deletePhoto(QString distributionId, QString photoId)
{
    const core::Result<bool> objects = co_await m_datasource->deletePhoto(distributionId, photoId);
    if (objects.isFailure())
        co_return objects.failure();
    try {
        const core::Result<core::Unit> removed = co_await removePhotoRecord(distributionId, photoId);
        if (removed.isFailure())
            co_return removed.failure();
        co_return true;
    } catch (...) {
        co_return caught("Failed to delete photo: ");
    }
}

} // namespace kv::distribution
