/*
 * Reads and writes distribution documents in Firestore and puts their photos and thumbnails into
 * Storage. Storage paths are built from the projectId in the stored document, so uploads and
 * deletions fetch that document first. The upload loops call attempt coroutines that throw: a
 * missing document ends the loop, other errors lead to a pause and a new attempt, and the last one
 * goes through handleUploadError. Photo attempts register their task in the shared
 * ActiveUploadTasks table while they last. The remaining operations turn what they catch into a
 * failure with a prefix naming the operation.
 */
#include "features/distribution/data/datasources/distribution_remote_datasource.h"

#include "core/cloud/cloud_app.h"
#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/models/collection_names.h"
#include "core/services/active_upload_tasks.h"
#include "core/services/local_storage_service.h"
#include "core/utils/completer.h"
#include "core/utils/content_type.h"
#include "core/utils/date_time.h"
#include "core/utils/worker.h"
#include "features/distribution/data/datasources/upload_outcome_watch.h"
#include "features/distribution/domain/distribution_errors.h"
#include "features/distribution/domain/upload_limits.h"

#include "kavisto/channels/error_codes.h"
#include "kavisto/deployment_settings.h"

#include <QFileInfo>

#include <chrono>
#include <optional>

namespace kv::distribution {
namespace {

using namespace std::chrono_literals;

// The document is gone: the upload ends at once, without further attempts.
class DistributionMissing : public DistributionError {
public:
    // The upload loops sort by this type: they catch it ahead of everything else and answer
    // distributionNotFound, so it never reaches handleUploadError.
    DistributionMissing() : DistributionError(kDistributionNotFound) {}
};

// The log line and the failure carry the same text, prefix first, and the failure also takes the
// error's code. The prefix is read as Latin-1, so it must stay within those characters.
core::FailurePtr failure(const char* prefix, const std::exception_ptr& error)
{
    const QString text = errorTextForm(error);
    qCWarning(lcDistribution).noquote() << QString::fromLatin1(prefix) + text;
    return core::makeServerFailure(QString::fromLatin1(prefix) + text, core::errorCode(error));
}

QString nowIso()
{
    return core::DateTime::now().toIsoString();
}

// The owning project's id as a storage path part: one plain segment, or the document is refused.
QString projectIdOf(const cloud::DocumentSnapshot& document)
{
    const Value projectId = document.get(QStringLiteral("projectId"));
    if (!projectId.isString() || !core::LocalStorageService::isSafeFolderName(projectId.toString()))
        throw DistributionError(QStringLiteral("The distribution names no valid project: ") + document.id(),
                                QStringLiteral("The distribution names no valid project"));
    return projectId.toString();
}

// Joins its parts unchecked, so projectId must come from projectIdOf. Photo "abc" of project "p1"
// lies at projects/p1/distribution/abc.
QString photoPath(const QString& projectId, const QString& photoId)
{
    return QStringLiteral("projects/") + projectId + QStringLiteral("/distribution/") + photoId;
}

// The name is the caller's choice on upload, but deletePhoto looks for the photo id plus "_thumb".
// A thumbnail of photo "abc" must therefore be stored as "abc_thumb" to be deleted along with it.
QString thumbnailPath(const QString& projectId, const QString& thumbnailName)
{
    return QStringLiteral("projects/") + projectId + QStringLiteral("/distribution/thumbnails/") + thumbnailName;
}

using OutcomeCompleter = core::Completer<UploadOutcome>;

// Follows the task's events until the outcome is decided; a stuck task is asked to cancel.
// The watch ends with the completer.
std::shared_ptr<OutcomeCompleter> watchOutcome(const cloud::UploadTask& task, QObject* context)
{
    // Both objects are shared with the callback because events go on arriving after this function
    // has returned. The watch carries what it has seen from one snapshot to the next.
    auto decided = std::make_shared<OutcomeCompleter>();
    auto watch = std::make_shared<UploadOutcomeWatch>();
    task.onSnapshot(context, [decided, watch, task](const cloud::TaskSnapshot& snapshot) {
        // The completer may already be settled, by an earlier event or by uploadAttempt when its
        // time limit passes; later events are then dropped.
        if (decided->isCompleted())
            return;
        const std::optional<UploadOutcome> outcome = watch->onSnapshot(snapshot.state, snapshot.bytesTransferred);
        if (!outcome)
            return;
        if (outcome->cancelTask)
            task.cancel(); // not awaited
        decided->complete(*outcome);
    });
    return decided;
}

// Removes the table entry of an attempt, unless a later attempt replaced it.
struct ActiveEntry {
    QString photoId;
    std::shared_ptr<cloud::UploadTask> task;
    ~ActiveEntry()
    {
        // The pointers are compared, not just the photo id: another attempt for the same photo
        // inserts its own shared_ptr, and the end of the older one must leave that entry alone.
        // Being a destructor, this runs whether the attempt returns or throws.
        auto& table = core::ActiveUploadTasks::table();
        if (task && table.value(photoId) == task)
            table.remove(photoId);
    }
};

// How a deletion ended: no error when the object is gone, also when it was gone before.
struct Removal {
    std::exception_ptr error;
};

QCoro::Task<Removal> removeObject(cloud::StorageReference ref)
{
    // Errors are handed back as a value instead of thrown, so deletePhoto still tries the second
    // object when the first deletion fails.
    try {
        co_await ref.remove();
    } catch (const cloud::StorageException& e) {
        if (e.code() != error_code::objectNotFound)
            co_return Removal{std::current_exception()};
    } catch (...) {
        co_return Removal{std::current_exception()};
    }
    co_return Removal{};
}

// Runs on a worker thread, where the document, which it alone holds by then, is freed too.
DistributionModel readDistribution(cloud::QuerySnapshot found)
{
    // Needs at least one document in the result; getDistribution checks for an empty one before
    // coming here.
    return DistributionModel::fromMap(found.docs().front().data());
}

// Both arguments are taken by value, so the coroutine's own frame keeps them alive while the write
// is awaited.
QCoro::Task<void> createDocument(cloud::DocumentReference target, cloud::Fields fields)
{
    co_await target.create(std::move(fields));
}

} // namespace

DistributionRemoteDatasource::DistributionRemoteDatasource()
    : DistributionRemoteDatasource(cloud::Firestore::instance(),
                                   cloud::Storage::instanceFor(cloud::CloudApp::options().storageBucket))
{
}

// The upload timeouts, the pauses between attempts and the wait in settleAfterError all go through
// m_sleep, so a caller passing its own sleep controls them together.
DistributionRemoteDatasource::DistributionRemoteDatasource(cloud::Firestore firestore, cloud::Storage storage,
                                                           core::Sleep sleep)
    : m_firestore(std::move(firestore)), m_storage(std::move(storage)), m_sleep(std::move(sleep))
{
}

cloud::DocumentReference DistributionRemoteDatasource::document(const QString& distributionId) const
{
    return m_firestore.collection(core::collections::distributions).doc(distributionId);
}

QString DistributionRemoteDatasource::shareUrlFor(const QString& distributionId)
{
    // The length is passed along, so the base need not end in a null character. It should not end
    // in a slash either, because the path that follows starts with one.
    return QString::fromUtf8(deployment::shareLinkBaseUrl.data(), qsizetype(deployment::shareLinkBaseUrl.size()))
        + QStringLiteral("/app/distributions/") + distributionId;
}

QHash<QString, std::shared_ptr<cloud::UploadTask>> DistributionRemoteDatasource::activeUploadTasks()
{
    // Returned by value: the caller gets the entries of this moment, and changing that hash does
    // not touch the table. The tasks behind the shared pointers are the same ones, though.
    return core::ActiveUploadTasks::table();
}

QCoro::Task<core::Result<DistributionModel>> DistributionRemoteDatasource::getDistribution(QString projectId)
{
    try {
        cloud::QuerySnapshot found = co_await m_firestore.collection(core::collections::distributions)
                                               .where(QStringLiteral("projectId"), Value(projectId))
                                               .limit(1)
                                               .get();
        // An empty result is a failure of its own kind, which createIfNone tells apart from a
        // query that went wrong.
        if (found.empty())
            co_return distributionNotFound(QStringLiteral("Distribution not found for this project"));
        // A distribution of many photos with face vectors is large: read it off the UI thread.
        co_return co_await core::onWorker(readDistribution, std::move(found));
    } catch (...) {
        co_return failure("Failed to fetch distribution: ", std::current_exception());
    }
}

QCoro::Task<core::Result<DistributionEntity>> DistributionRemoteDatasource::createDistribution(
    DistributionEntity distribution)
{
    const QString projectId = distribution.projectId;
    // createIfNone looks first and writes second, so two overlapping calls for one project could
    // both find nothing and write two documents; the project id is therefore the key here. The
    // lambda holds this, so the datasource must outlive the call.
    co_return co_await m_creations.run(projectId, [this, distribution] { return createIfNone(distribution); });
}

QCoro::Task<core::Result<DistributionEntity>> DistributionRemoteDatasource::createIfNone(DistributionEntity distribution)
{
    try {
        core::Result<DistributionModel> existing = co_await getDistribution(distribution.projectId);
        // The stored distribution is returned in place of the one passed in, and its id may
        // differ, so callers must go on with the result and not with their own argument.
        if (existing.isValue()) {
            qCInfo(lcDistribution).noquote() << "Distribution already exists for project " + distribution.projectId;
            co_return DistributionEntity(std::move(existing).value());
        }
        // Only a definite "not found" leads on to the write. After any other failure it is unknown
        // whether a distribution exists, and creating one could give the project a second.
        if (!isDistributionNotFound(*existing.failure()))
            co_return existing.failure();
        // A document of this id is never replaced.
        co_await createDocument(document(distribution.id), DistributionModel(distribution).toMap());
        co_return distribution;
    } catch (...) {
        co_return failure("Failed to create distribution: ", std::current_exception());
    }
}

QCoro::Task<core::Result<DistributionEntity>> DistributionRemoteDatasource::updateDistribution(
    DistributionEntity distribution)
{
    try {
        // Only these three fields are sent; the rest of the stored document keeps its values. A
        // missing description is written as an empty Value, which clears an earlier one. The
        // entity returned is the argument, not a fresh read.
        co_await document(distribution.id)
            .update(cloud::Fields{
                {Value("name"), Value(distribution.name)},
                {Value("description"), distribution.description ? Value(*distribution.description) : Value()},
                {Value("updatedAt"), Value(distribution.updatedAt.toIsoString())},
            });
        co_return distribution;
    } catch (...) {
        co_return failure("Failed to update distribution: ", std::current_exception());
    }
}

QCoro::Task<core::Result<QString>> DistributionRemoteDatasource::generateShareUrl(QString distributionId)
{
    try {
        const QString link = shareUrlFor(distributionId);
        const QString publishedAt = nowIso();
        // The flag, the link and the times go out in one update, so a reader does not find a
        // published distribution without its link. The link follows from the id alone and needs no
        // read beforehand.
        co_await document(distributionId)
            .update(cloud::Fields{
                {Value("isPublished"), Value(true)},
                {Value("shareUrl"), Value(link)},
                {Value("publishedAt"), Value(publishedAt)},
                {Value("updatedAt"), Value(nowIso())},
            });
        co_return link;
    } catch (...) {
        co_return failure("Failed to generate share URL: ", std::current_exception());
    }
}

QCoro::Task<core::Result<bool>> DistributionRemoteDatasource::unpublishDistribution(QString distributionId)
{
    try {
        // The reverse of generateShareUrl: the link and the publishing time are overwritten with
        // empty Values, and the fields themselves stay in the document.
        co_await document(distributionId)
            .update(cloud::Fields{
                {Value("isPublished"), Value(false)},
                {Value("shareUrl"), Value()},
                {Value("publishedAt"), Value()},
                {Value("updatedAt"), Value(nowIso())},
            });
        co_return true;
    } catch (...) {
        co_return failure("Failed to unpublish distribution: ", std::current_exception());
    }
}

QCoro::Task<core::Result<QString>> DistributionRemoteDatasource::updateDistributionUrl(QString distributionId)
{
    try {
        // Rewrites the link from the current base address. isPublished and publishedAt are left
        // alone, so this neither publishes nor withdraws anything.
        const QString link = shareUrlFor(distributionId);
        co_await document(distributionId)
            .update(cloud::Fields{{Value("shareUrl"), Value(link)}, {Value("updatedAt"), Value(nowIso())}});
        co_return link;
    } catch (...) {
        co_return failure("Failed to update distribution URL: ", std::current_exception());
    }
}

QCoro::Task<core::Result<bool>> DistributionRemoteDatasource::deletePhoto(QString distributionId, QString photoId)
{
    try {
        const cloud::DocumentSnapshot stored = co_await document(distributionId).get();
        if (!stored.exists())
            co_return distributionNotFound();
        const QString projectId = projectIdOf(stored);
        const Removal photo = co_await removeObject(m_storage.ref(photoPath(projectId, photoId)));
        const Removal thumbnail =
            co_await removeObject(m_storage.ref(thumbnailPath(projectId, photoId + QStringLiteral("_thumb"))));
        // Both deletions have ended by now, and the photo's error is reported ahead of the
        // thumbnail's. Calling again after a partial failure works, because an object already gone
        // counts as removed. The distribution document itself is not changed.
        if (photo.error)
            std::rethrow_exception(photo.error);
        if (thumbnail.error)
            std::rethrow_exception(thumbnail.error);
        co_return true;
    } catch (...) {
        co_return failure("Failed to delete photo: ", std::current_exception());
    }
}

// Decides what a failed or timed-out wait really means by asking the task itself. A task that has
// ended gives its state, which can be success; one still running gets ten more seconds, and if it
// is running even then it is cancelled and the attempt fails with an exception.
QCoro::Task<cloud::TaskState> DistributionRemoteDatasource::settleAfterError(cloud::UploadTask task, core::Sleep sleep)
{
    if (task.snapshot().state != cloud::TaskState::running)
        co_return task.snapshot().state;
    co_await core::sleepOn(sleep, 10s);
    if (task.snapshot().state != cloud::TaskState::running)
        co_return task.snapshot().state;
    co_await task.cancel();
    throw DistributionError(QStringLiteral("Upload stuck in running state, cancelled"));
}

QCoro::Task<QString> DistributionRemoteDatasource::uploadAttempt(QString filePath, QString distributionId,
                                                                 QString photoId, int attempt)
{
    // Checked on each attempt, since the file can disappear during the pause between two of them.
    const QFileInfo file(filePath);
    if (!file.isFile())
        throw DistributionError(QStringLiteral("Photo file does not exist: ") + filePath,
                                QStringLiteral("Photo file does not exist"));
    const qint64 size = file.size();
    const cloud::DocumentReference target = document(distributionId);
    // The document is read again on each attempt, so a distribution deleted between attempts stops
    // the upload instead of leaving a photo nobody refers to. The lambda copies the reference and
    // so does not depend on this frame.
    const cloud::DocumentSnapshot stored = co_await core::withTimeout<cloud::DocumentSnapshot>(
        [target] { return target.get(); }, 15s, QStringLiteral("Firestore query timeout after 15 seconds"), m_sleep);
    if (!stored.exists())
        throw DistributionMissing();
    const QString projectId = projectIdOf(stored);

    cloud::SettableMetadata metadata;
    metadata.contentType = core::contentTypeOfFile(filePath);
    metadata.customMetadata = {{QStringLiteral("uploadedAt"), nowIso()},
                               {QStringLiteral("originalSize"), QString::number(size)},
                               {QStringLiteral("photoId"), photoId}};
    const cloud::StorageReference ref = m_storage.ref(photoPath(projectId, photoId));
    const cloud::UploadTask task = ref.putFile(filePath, metadata);
    // Made before the insert, so the table entry is removed on whatever way the attempt ends. The
    // table and the entry must hold the same shared_ptr, because the destructor compares pointers.
    ActiveEntry entry{photoId, std::make_shared<cloud::UploadTask>(task)};
    core::ActiveUploadTasks::table().insert(photoId, entry.task);
    qCDebug(lcDistribution).noquote() << QStringLiteral("Uploading photo %1 (attempt %2, %3 bytes)").arg(photoId).arg(attempt).arg(size);

    const std::chrono::minutes limit = upload_limits::attemptLimit(size);
    const QString timeoutText =
        QStringLiteral("Firebase Storage upload timeout after %1 minutes").arg(limit.count());
    // Declared after the entry and so destroyed first: the events stop being followed before the
    // table entry goes.
    QObject watchContext; // the events are followed while the attempt lasts
    std::shared_ptr<OutcomeCompleter> decided = watchOutcome(task, &watchContext);
    UploadOutcome outcome;
    try {
        outcome = co_await core::withTimeout<UploadOutcome>([decided] { return decided->result(); }, limit,
                                                            timeoutText, m_sleep);
    } catch (const core::TimeoutError&) {
        qCWarning(lcDistribution).noquote() << timeoutText + QStringLiteral(" (photo ") + photoId + QLatin1Char(')');
        outcome = UploadOutcome{.error = timeoutText};
        decided->complete(outcome); // ends the abandoned wait
    }
    // Success reported by the watch is taken as it is. Otherwise the task has the last word: if it
    // times out here but finishes while settleAfterError waits, the state is success and the code
    // goes on to the download URL without sending the file again.
    cloud::TaskState state = cloud::TaskState::success;
    if (!outcome.success) {
        qCWarning(lcDistribution).noquote() << QStringLiteral("Upload of photo %1 ended with: %2").arg(photoId, outcome.error);
        state = co_await settleAfterError(task, m_sleep);
    }
    if (state != cloud::TaskState::success)
        throw DistributionError(QStringLiteral("Upload failed with state: ") + cloud::taskStateName(state));
    // A failure here fails the whole attempt, so the next one uploads the file again before asking
    // for the URL.
    co_return co_await core::withTimeout<QString>([ref] { return ref.getDownloadURL(); }, 30s,
                                                  QStringLiteral("Download URL retrieval timeout after 30 seconds"),
                                                  m_sleep);
}

QCoro::Task<core::Result<QString>> DistributionRemoteDatasource::uploadPhoto(QString filePath, QString distributionId,
                                                                             QString photoId)
{
    // QFileInfo gives 0 for a missing file, so the limits are then those of an empty one and
    // uploadAttempt reports that the file does not exist.
    const qint64 size = QFileInfo(filePath).size();
    const int attempts = upload_limits::attempts(size);
    const std::chrono::seconds base = upload_limits::baseDelay(size);
    for (int n = 1;; ++n) {
        // Kept outside the handler because C++ does not allow co_await inside a catch block, and
        // the pause before the next attempt has to be awaited.
        std::exception_ptr error;
        try {
            co_return co_await uploadAttempt(filePath, distributionId, photoId, n);
        } catch (const DistributionMissing&) {
            co_return distributionNotFound();
        } catch (...) {
            error = std::current_exception();
        }
        qCWarning(lcDistribution).noquote() << QStringLiteral("Upload attempt %1/%2 of photo %3 failed: %4")
                                    .arg(n)
                                    .arg(attempts)
                                    .arg(photoId, errorTextForm(error));
        // Tested after the attempt and before the pause: with 3 attempts there are 2 pauses, the
        // last error is answered at once, and at least one attempt is made whatever the count.
        if (n >= attempts)
            co_return handleUploadError(error, photoId);
        co_await core::sleepOn(m_sleep, upload_limits::waitAfterFailure(errorMatchText(error), base, n));
    }
}

// Simpler than uploadAttempt: the task's own result is awaited, with no event watch, no settling
// and no entry in the active table, so a thumbnail does not show up in activeUploadTasks.
QCoro::Task<QString> DistributionRemoteDatasource::thumbnailAttempt(QByteArray bytes, QString distributionId,
                                                                    QString thumbnailName)
{
    const cloud::DocumentReference target = document(distributionId);
    const cloud::DocumentSnapshot stored = co_await core::withTimeout<cloud::DocumentSnapshot>(
        [target] { return target.get(); }, 10s,
        QStringLiteral("Firestore query timeout for thumbnail after 10 seconds"), m_sleep);
    if (!stored.exists())
        throw DistributionMissing();
    const cloud::StorageReference ref = m_storage.ref(thumbnailPath(projectIdOf(stored), thumbnailName));
    cloud::SettableMetadata metadata;
    // There is no file name to go by, so the type is worked out from the bytes.
    metadata.contentType = core::contentTypeOf(bytes);
    const cloud::UploadTask task = ref.putData(bytes, metadata);
    co_await core::withTimeout<cloud::TaskSnapshot>([task] { return task.result(); }, 120s,
                                                    QStringLiteral("Thumbnail upload timeout after 2 minutes"),
                                                    m_sleep);
    co_return co_await core::withTimeout<QString>(
        [ref] { return ref.getDownloadURL(); }, 15s,
        QStringLiteral("Thumbnail download URL retrieval timeout after 15 seconds"), m_sleep);
}

QCoro::Task<core::Result<QString>> DistributionRemoteDatasource::uploadThumbnail(QByteArray bytes,
                                                                                 QString distributionId,
                                                                                 QString thumbnailName)
{
    // Fixed, unlike the photo's count, which depends on the file size. With a one-second pause
    // after each failure but the last, the pauses add at most 2 seconds.
    constexpr int kAttempts = 3;
    for (int n = 1;; ++n) {
        qCDebug(lcDistribution).noquote() << QStringLiteral("Uploading thumbnail %1 (%2 KB, attempt %3/%4)")
                                 .arg(thumbnailName)
                                 .arg(double(bytes.size()) / 1024.0, 0, 'f', 1)
                                 .arg(n)
                                 .arg(kAttempts);
        // Carried out of the handler for the same reason as in uploadPhoto: the pause below cannot
        // be awaited inside it.
        std::exception_ptr error;
        try {
            co_return co_await thumbnailAttempt(bytes, distributionId, thumbnailName);
        } catch (const DistributionMissing&) {
            co_return distributionNotFound();
        } catch (...) {
            error = std::current_exception();
        }
        qCWarning(lcDistribution).noquote() << QStringLiteral("Thumbnail attempt %1/%2 failed: %3").arg(n).arg(kAttempts).arg(
            errorTextForm(error));
        if (n >= kAttempts)
            co_return handleUploadError(error, thumbnailName);
        co_await core::sleepOn(m_sleep, 1s);
    }
}

core::FailurePtr DistributionRemoteDatasource::handleUploadError(const std::exception_ptr& error, const QString& name)
{
    // Lower-cased once, so the words searched for must be lower case too. The tests run in order
    // and the first match wins: a text holding both "connection" and "timeout" is answered as a
    // network error. A new test has to be placed with that in mind.
    const QString decisive = errorMatchText(error).toLower();
    const auto has = [&decisive](QLatin1StringView word) { return decisive.contains(word); };
    if (has(error_code::permissionDenied))
        return core::makeServerFailure(QStringLiteral("Firebase Storage permission denied. Check storage rules."));
    if (has(error_code::unauthenticated))
        return core::makeServerFailure(QStringLiteral("Firebase authentication failed. Please sign in again."));
    if (has(QLatin1StringView("network")) || has(QLatin1StringView("connection")))
        return core::makeServerFailure(QStringLiteral("Network error. Please check your internet connection."));
    if (has(QLatin1StringView("timeout")))
        return core::makeServerFailure(QStringLiteral("Upload timeout. Please try again."));
    if (has(QLatin1StringView("quota")))
        return core::makeServerFailure(QStringLiteral("Storage quota exceeded. Please contact support."));
    if (has(error_code::invalidArgument))
        return core::makeServerFailure(QStringLiteral("Invalid file format or corrupted file."));
    if (has(error_code::notFound))
        return core::makeServerFailure(QStringLiteral("Distribution not found. Please refresh and try again."));
    // Only this last answer carries the name and the original error text. The fixed messages above
    // drop both, which leaves the warning logged by the upload loop as the place to find the
    // cause.
    return core::makeServerFailure(QStringLiteral("Failed to upload photo ") + name + QStringLiteral(": ")
                                   + errorTextForm(error));
}

} // namespace kv::distribution
