/*
 * Checks the distribution's remote datasource together with the rules it relies on: limits by file
 * size, the watch that decides an upload's outcome, and the mapping of errors to messages. Those
 * rules are tested as plain tables without a store, while the fixture tests call the datasource
 * and then read documents or stored objects back directly. Time limits and back-off waits go
 * through a virtual clock, whose record of waits shows whether and how often something was tried
 * again. A test that reaches a back-off must move that clock while it awaits, or the call would
 * not finish.
 */
#include "core/services/active_upload_tasks.h"
#include "core/cloud/value_fields.h"
#include "core/utils/timeout.h"
#include "distribution_fixture.h"
#include "features/distribution/data/datasources/upload_outcome_watch.h"
#include "features/distribution/domain/distribution_errors.h"
#include "features/distribution/domain/upload_limits.h"

#include "kavisto/channels/error_codes.h"
#include "kavisto/deployment_settings.h"

#include <vector>

namespace kv::test {
namespace {

using namespace kv::distribution;
using namespace std::chrono_literals;
using cloud::TaskState;

constexpr int64_t MB = 1024 * 1024;

// Awaits `task` while moving the virtual clock whenever a wait is parked. Only for work that
// waits on nothing but the clock.
template <class T>
T awaitAdvancing(QCoro::Task<T> task, VirtualClock& clock)
{
    // Filled by the coroutine below through a reference, so this function must not return before
    // the coroutine has ended.
    std::optional<T> value;
    // The lambda captures nothing and takes the task and the target as parameters, because
    // parameters live in the coroutine's frame while captures would vanish with the temporary
    // lambda at the first suspension.
    auto runner = [](QCoro::Task<T> t, std::optional<T>& out) -> QCoro::Task<void> { out.emplace(co_await std::move(t)); }(
        std::move(task), value);
    EXPECT_TRUE(waitFor([&] {
        // The clock moves only when something is parked on it and the result is still open, so
        // each advance answers a wait that was really asked for.
        if (!value && clock.parked() > 0)
            clock.advance();
        return value.has_value();
    }));
    return std::move(*value);
}

// Takes the error by value with its own type, as make_exception_ptr copies the static type; a
// parameter of a base type would cut the object down and lose what the mapping looks at.
std::exception_ptr errorOf(auto thrown)
{
    return std::make_exception_ptr(thrown);
}

// Pins the limits on both sides of each size bound, where a change from "up to" to "below" would
// otherwise go unnoticed.
TEST(DistributionUploadLimits, BySizeAtTheBounds)
{
    struct Case {
        int64_t bytes;
        int attempts;
        int baseSeconds;
        int attemptMinutes;
        int storeMinutes;
    };
    // The bounds are inclusive: 5 MB still gets 2 minutes per attempt, one byte more gets 5. The
    // values do not all change at the same size: the base delay goes from 3 to 5 seconds above 20
    // MB, the number of attempts from 4 to 5 only above 50 MB.
    const Case cases[] = {
        {0, 4, 3, 1, 5},
        {MB, 4, 3, 1, 5},
        {MB + 1, 4, 3, 2, 5},
        {5 * MB, 4, 3, 2, 5},
        {5 * MB + 1, 4, 3, 5, 15},
        {20 * MB, 4, 3, 5, 15},
        {20 * MB + 1, 4, 5, 15, 30},
        {30 * MB, 4, 5, 15, 30},
        {50 * MB, 4, 5, 15, 30},
        {50 * MB + 1, 5, 5, 30, 45},
        {100 * MB, 5, 5, 30, 45},
        {100 * MB + 1, 5, 5, 60, 60},
    };
    for (const Case& c : cases) {
        // The counts are compared as bare numbers, so the unit of each returned duration is part
        // of the check: seconds for the base delay, minutes for the two limits.
        EXPECT_EQ(upload_limits::attempts(c.bytes), c.attempts) << c.bytes;
        EXPECT_EQ(upload_limits::baseDelay(c.bytes).count(), c.baseSeconds) << c.bytes;
        EXPECT_EQ(upload_limits::attemptLimit(c.bytes).count(), c.attemptMinutes) << c.bytes;
        EXPECT_EQ(upload_limits::photoStoreLimit(c.bytes).count(), c.storeMinutes) << c.bytes;
    }
    struct FaceCase {
        int64_t bytes;
        std::optional<std::chrono::seconds> limit;
    };
    // The two bounds differ in kind: exactly 10 MB still has the 30-second limit, but exactly 20
    // MB already has none. No value here is a result of its own, not a limit of zero.
    const FaceCase faceCases[] = {{0, 30s}, {10 * MB, 30s}, {10 * MB + 1, 60s}, {20 * MB - 1, 60s}, {20 * MB, std::nullopt}};
    for (const FaceCase& c : faceCases)
        EXPECT_EQ(upload_limits::faceRecognitionLimit(c.bytes), c.limit) << c.bytes;
    struct Wait {
        const char* reason;
        int attempt;
        std::chrono::milliseconds expected;
    };
    // All rows use a base of 5 seconds. An ordinary reason waits base times attempt, so the third
    // attempt gives 15 s. A stuck or timed-out upload waits twice that: 10 s on the first attempt,
    // 20 s on the second. A cancelled one waits 2 s even on the third attempt.
    const Wait waits[] = {
        {"Upload stuck - no progress for 30 seconds", 1, 10s},
        {"Firebase Storage upload timeout after 15 minutes", 2, 20s},
        {"Upload cancelled", 3, 2s},
        {"Photo file does not exist", 1, 5s},
        {"unknown", 3, 15s},
        {"Stuck", 1, 5s}, // case-sensitive
    };
    for (const Wait& w : waits)
        EXPECT_EQ(upload_limits::waitAfterFailure(QString::fromLatin1(w.reason), 5s, w.attempt), w.expected) << w.reason;
}

// Feeds lists of snapshots to the watch and checks both the decision and the snapshot at which it
// falls.
TEST(DistributionUploadOutcome, FirstDecisionWinsAndStallsCountRepeatedPositiveBytes)
{
    struct Event {
        TaskState state;
        qint64 bytes;
    };
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::optional<UploadOutcome> outcome; // after the last event that decided
        int decidingEvent;                    // index, -1 for none
    };
    const auto running = [](qint64 b) { return Event{TaskState::running, b}; };
    const UploadOutcome stuck{false, QStringLiteral("Upload stuck - no progress for 30 seconds"), true};
    // Seven snapshots in all: the first one sets the byte count and the next six repeat it, so the
    // decision falls at index 6.
    std::vector<Event> sixRepeats{running(100)};
    for (int i = 0; i < 6; ++i)
        sixRepeats.push_back(running(100));
    // One snapshot fewer leaves five repeats, the largest number that is still accepted.
    std::vector<Event> fiveRepeats(sixRepeats.begin(), sixRepeats.end() - 1);
    // Ten zeros make nine repeats, well past the limit for positive counts, and still decide
    // nothing: an upload that has not sent its first byte is not treated as stalled.
    std::vector<Event> zeros(10, running(0));
    // Five repeats of 100 and then five of 200. Ten repeats in total would be too many, but the
    // new byte count starts the counting afresh.
    std::vector<Event> restarted{running(100), running(100), running(100), running(100), running(100), running(100),
                                 running(200), running(200), running(200), running(200), running(200), running(200)};
    const Case cases[] = {
        {"success", {running(10), {TaskState::success, 20}}, UploadOutcome{true, {}, false}, 1},
        {"cancelled", {{TaskState::canceled, 0}}, UploadOutcome{false, QStringLiteral("Upload cancelled"), false}, 0},
        {"error", {{TaskState::error, 5}}, UploadOutcome{false, QStringLiteral("Upload error: error"), false}, 0},
        {"five repeats go on", fiveRepeats, std::nullopt, -1},
        {"the sixth repeat is stuck", sixRepeats, stuck, 6},
        {"zero bytes never stall", zeros, std::nullopt, -1},
        {"a new count starts again", restarted, std::nullopt, -1},
        {"paused does not count", {running(100), running(100), {TaskState::paused, 100}, running(100)}, std::nullopt, -1},
        {"later events change nothing", {{TaskState::success, 1}, {TaskState::error, 1}}, UploadOutcome{true, {}, false}, 0},
    };
    for (const Case& c : cases) {
        // Each case needs a new watch, because the watch carries its repeat count and its decision
        // from one snapshot to the next.
        UploadOutcomeWatch watch;
        std::optional<UploadOutcome> decided;
        int at = -1;
        for (size_t i = 0; i < c.events.size(); ++i) {
            // The loop goes on after a decision on purpose: the watch must answer once and stay
            // silent for later snapshots, and a second answer is reported here.
            if (auto outcome = watch.onSnapshot(c.events[i].state, c.events[i].bytes)) {
                EXPECT_FALSE(decided) << c.what << ": decided twice";
                decided = outcome;
                at = int(i);
            }
        }
        EXPECT_EQ(decided, c.outcome) << c.what;
        EXPECT_EQ(at, c.decidingEvent) << c.what;
    }
}

// The choice of message rests on the error's code or type, or on a reason kept apart from the full
// text. Words inside a path or a free message must not steer it, since file names are up to the
// user.
TEST(DistributionUploadErrors, MappedByCodeAndOwnReasonNeverByPath)
{
    struct Case {
        const char* what;
        // An exception_ptr lets one table hold errors of unrelated types.
        std::exception_ptr error;
        QString message;
    };
    // Contains words that would lead to the network, timeout, quota or not-found message if the
    // whole text were searched.
    const QString pathWithWords = QStringLiteral("/home/ana/network-timeout quota/not-found.jpg");
    // The first seven rows get a fixed text that leaves out the photo id. The rest match no rule
    // and keep their own text behind "Failed to upload photo" and the id. The missing-file row
    // gives its reason a second time without the path; the path then appears in the message but
    // has no say in choosing it.
    const Case cases[] = {
        {"permission", errorOf(cloud::StorageException(QStringLiteral("permission-denied"), QStringLiteral("no"))),
         QStringLiteral("Firebase Storage permission denied. Check storage rules.")},
        {"unauthenticated", errorOf(cloud::StorageException(QStringLiteral("unauthenticated"), QStringLiteral("x"))),
         QStringLiteral("Firebase authentication failed. Please sign in again.")},
        {"unavailable", errorOf(cloud::StorageException(QStringLiteral("network-request-failed"), QStringLiteral("x"))),
         QStringLiteral("Network error. Please check your internet connection.")},
        {"time limit", errorOf(core::TimeoutError("Firestore query timeout after 15 seconds")),
         QStringLiteral("Upload timeout. Please try again.")},
        {"quota", errorOf(cloud::StorageException(QString(error_code::quotaExceeded), QStringLiteral("full"))),
         QStringLiteral("Storage quota exceeded. Please contact support.")},
        {"invalid", errorOf(cloud::StorageException(QString(error_code::invalidArgument), QStringLiteral("bad"))),
         QStringLiteral("Invalid file format or corrupted file.")},
        {"object gone", errorOf(cloud::StorageException(QString(error_code::objectNotFound), QStringLiteral("gone"))),
         QStringLiteral("Distribution not found. Please refresh and try again.")},
        {"message words do not count",
         errorOf(cloud::StorageException(QString(error_code::unknown), QStringLiteral("network timeout quota"))),
         QStringLiteral("Failed to upload photo photo_1: [file_storage/unknown] network timeout quota")},
        {"missing file with listed words in its path",
         errorOf(DistributionError(QStringLiteral("Photo file does not exist: ") + pathWithWords,
                                   QStringLiteral("Photo file does not exist"))),
         QStringLiteral("Failed to upload photo photo_1: Exception: Photo file does not exist: ") + pathWithWords},
        {"stuck", errorOf(DistributionError(QStringLiteral("Upload stuck in running state, cancelled"))),
         QStringLiteral("Failed to upload photo photo_1: Exception: Upload stuck in running state, cancelled")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DistributionRemoteDatasource::handleUploadError(c.error, QStringLiteral("photo_1"))->message(), c.message)
            << c.what;
}

using DistributionDatasourceTest = DistributionTest;

// Runs the writers one after another on a single document and reads it back after each, so a
// writer that touches a field it does not own is noticed.
TEST_F(DistributionDatasourceTest, WritersChangeOnlyTheirFields)
{
    const DistributionModel d = newDistribution(uniqueProjectId("writers"));
    ASSERT_TRUE(await(datasource->createDistribution(d)).isValue());
    const core::Result<DistributionModel> read = await(datasource->getDistribution(d.projectId));
    ASSERT_TRUE(read.isValue()) << read.failure()->message().toStdString();
    // Comparing the maps covers the whole stored form at once, including fields added to it later.
    EXPECT_EQ(read.value().toMap(), d.toMap());

    const QString link = QString::fromUtf8(deployment::shareLinkBaseUrl.data(), qsizetype(deployment::shareLinkBaseUrl.size()))
        + QStringLiteral("/app/distributions/") + d.id;
    // Writes the link alone: the document stays unpublished and has no publishing time, in
    // contrast to generateShareUrl below.
    EXPECT_EQ(await(datasource->updateDistributionUrl(d.id)).value(), link);
    DistributionModel stored = readBack(d.id);
    EXPECT_EQ(stored.shareUrl, link);
    EXPECT_FALSE(stored.isPublished);
    EXPECT_EQ(stored.publishedAt, std::nullopt);

    EXPECT_EQ(await(datasource->generateShareUrl(d.id)).value(), link);
    const DistributionModel first = readBack(d.id);
    EXPECT_TRUE(first.isPublished);
    ASSERT_TRUE(first.publishedAt);
    // Publishing again is allowed. It returns the same link, since that depends only on the base
    // address and the id, but it stamps a later publishing time.
    EXPECT_EQ(await(datasource->generateShareUrl(d.id)).value(), link);
    const DistributionModel second = readBack(d.id);
    EXPECT_EQ(second.shareUrl, link);
    EXPECT_GT(*second.publishedAt, *first.publishedAt);
    EXPECT_GE(second.updatedAt, *second.publishedAt);

    EXPECT_TRUE(await(datasource->unpublishDistribution(d.id)).value());
    const cloud::DocumentSnapshot unpublished = await(distributionDocument(d.id).get());
    // The key itself must still be present: unpublishing writes null into the field and does not
    // remove it.
    ASSERT_NE(unpublished.data().end(), std::find_if(unpublished.data().begin(), unpublished.data().end(),
                                                     [](const auto& e) { return e.first.toString() == QLatin1String("shareUrl"); }));
    EXPECT_TRUE(unpublished.get(QStringLiteral("shareUrl")).isNull());
    EXPECT_TRUE(unpublished.get(QStringLiteral("publishedAt")).isNull());
    EXPECT_EQ(unpublished.get(QStringLiteral("isPublished")), Value(false));

    // Built from the first local copy and not from the stored document, yet the fields it leaves
    // alone, such as the creation time, must come through unchanged.
    const DistributionEntity renamed = d.copyWith({.name = QStringLiteral("Summer"), .description = QStringLiteral("Beach"),
                                                   .updatedAt = core::DateTime::now()});
    ASSERT_TRUE(await(datasource->updateDistribution(renamed)).isValue());
    stored = readBack(d.id);
    EXPECT_EQ(stored.name, QStringLiteral("Summer"));
    EXPECT_EQ(stored.description, QStringLiteral("Beach"));
    EXPECT_EQ(stored.createdAt, d.createdAt);

    // With the document gone the update must fail instead of bringing it back with only some of
    // its fields.
    await(distributionDocument(d.id).remove());
    const core::Result<DistributionEntity> gone = await(datasource->updateDistribution(renamed));
    ASSERT_TRUE(gone.isFailure());
    // Only the beginning is compared, as the rest of the text belongs to the store.
    EXPECT_TRUE(gone.failure()->message().startsWith(QStringLiteral("Failed to update distribution: [document_store/not-found]")))
        << gone.failure()->message().toStdString();
    // Finding nothing has a text of its own without the "Failed to fetch distribution" prefix,
    // which sets it apart from a fetch that went wrong.
    EXPECT_EQ(await(datasource->getDistribution(d.projectId)).failure()->message(),
              QStringLiteral("Distribution not found for this project"));
}

TEST_F(DistributionDatasourceTest, AnUnreadableDocumentFailsTheFetch)
{
    DistributionModel d = newDistribution(uniqueProjectId("unreadable"));
    cloud::Fields fields = d.toMap();
    // Turns one field of an otherwise valid document into a plain integer. The fetch must then
    // fail as a whole and not report the project as having no distribution, because that answer is
    // what allows a new one to be made.
    cloud::setField(fields, QStringLiteral("createdAt"), Value(int64_t(1714572202123)));
    await(distributionDocument(d.id).set(fields));
    EXPECT_EQ(await(datasource->getDistribution(d.projectId)).failure()->message(),
              QStringLiteral("Failed to fetch distribution: Invalid timestamp type: int"));
}

TEST_F(DistributionDatasourceTest, TwoFirstCreationsOfAProjectGiveOneDocument)
{
    const QString projectId = uniqueProjectId("twice");
    const DistributionModel a = newDistribution(projectId);
    const DistributionModel b = newDistribution(projectId);
    // A QCoro task starts running when it is called, so both creations are under way before either
    // is awaited.
    auto first = datasource->createDistribution(a);
    auto second = datasource->createDistribution(b);
    const core::Result<DistributionEntity> one = await(std::move(first));
    const core::Result<DistributionEntity> other = await(std::move(second));
    ASSERT_TRUE(one.isValue());
    ASSERT_TRUE(other.isValue());
    EXPECT_EQ(one.value().id, a.id);
    // The later creation succeeds with the document of the first one, so its caller has to go on
    // with the returned id and not with the id it passed in.
    EXPECT_EQ(other.value().id, a.id);
    const cloud::QuerySnapshot found = await(cloud::Firestore::instance()
                                                 .collection(core::collections::distributions)
                                                 .where(QStringLiteral("projectId"), Value(projectId))
                                                 .get());
    EXPECT_EQ(found.size(), 1);
}

// Stores a photo and a thumbnail, checks what the storage holds for the photo, and deletes both
// through the photo's id.
TEST_F(DistributionDatasourceTest, UploadStoresThePhotoUnderTheProjectWithTheTypeOfItsBytes)
{
    const DistributionModel d = storedDistribution("upload");
    const QString path = file(QStringLiteral("picture.jpg"));
    writePicture(path, 64, 48, PictureFormat::png); // a PNG under a JPEG name
    const QString photoId = newPhotoId();
    const core::Result<QString> url = await(datasource->uploadPhoto(path, d.id, photoId));
    ASSERT_TRUE(url.isValue()) << url.failure()->message().toStdString();
    EXPECT_TRUE(url.value().startsWith(QStringLiteral("http://127.0.0.1:")));
    const cloud::StorageReference ref = cloud::Storage::instanceFor(cloud::CloudApp::options().storageBucket)
                                            .ref(QStringLiteral("projects/") + d.projectId + QStringLiteral("/distribution/") + photoId);
    const cloud::FullMetadata metadata = await(ref.getMetadata());
    // The type follows the content: the file is named .jpg but holds a PNG.
    EXPECT_EQ(metadata.contentType, QStringLiteral("image/png"));
    EXPECT_EQ(metadata.customMetadata.value(QStringLiteral("photoId")), photoId);
    // Custom metadata holds text, so the size is compared as a decimal string.
    EXPECT_EQ(metadata.customMetadata.value(QStringLiteral("originalSize")), QString::number(QFileInfo(path).size()));
    // A finished upload must leave the table of active tasks, or its entry would pass for a
    // running upload.
    EXPECT_FALSE(DistributionRemoteDatasource::activeUploadTasks().contains(photoId));

    // The length is given explicitly and must fit the literal: four escaped bytes, a space and
    // five letters make 10. The id carries the suffix "_thumb".
    const core::Result<QString> thumbnail =
        await(datasource->uploadThumbnail(QByteArray("\xFF\xD8\xFF\xE0 thumb", 10), d.id, photoId + QStringLiteral("_thumb")));
    ASSERT_TRUE(thumbnail.isValue()) << thumbnail.failure()->message().toStdString();

    // Both objects go, and a second deletion finds nothing left, which counts as deleted.
    EXPECT_TRUE(await(datasource->deletePhoto(d.id, photoId)).value());
    // Asking the storage itself shows that the object is really gone; the first deletion's result
    // alone would not.
    EXPECT_THROW(await(ref.getMetadata()), cloud::StorageException);
    EXPECT_TRUE(await(datasource->deletePhoto(d.id, photoId)).value());
}

TEST_F(DistributionDatasourceTest, AMissingDocumentEndsTheUploadAtOnce)
{
    const QString path = file(QStringLiteral("a.jpg"));
    // The file exists, so the failure can only come from the missing document.
    writePicture(path, 16, 16);
    const QString photoId = newPhotoId();
    // Compared with the count afterwards rather than with zero, so tasks left by something else do
    // not disturb the check.
    const int before = core::ActiveUploadTasks::count();
    EXPECT_EQ(await(datasource->uploadPhoto(path, QStringLiteral("dist_missing"), photoId)).failure()->message(),
              QStringLiteral("Distribution not found"));
    EXPECT_EQ(await(datasource->uploadThumbnail(QByteArray("x"), QStringLiteral("dist_missing"), photoId)).failure()->message(),
              QStringLiteral("Distribution not found"));
    EXPECT_EQ(core::ActiveUploadTasks::count(), before);
    EXPECT_EQ(await(datasource->deletePhoto(QStringLiteral("dist_missing"), photoId)).failure()->message(),
              QStringLiteral("Distribution not found"));
    // No back-off waits were asked for, only the read's time limits.
    for (std::chrono::milliseconds wait : clock.waits())
        EXPECT_TRUE(wait == 15s || wait == 10s) << wait.count();
}

TEST_F(DistributionDatasourceTest, AMissingFileIsTriedFourTimesThenNamedWithItsPath)
{
    const DistributionModel d = storedDistribution("nofile");
    // The folder does not exist, and its name holds words that also occur in the network and
    // timeout messages; the error must keep its own text all the same.
    const QString path = file(QStringLiteral("network timeout/gone.jpg"));
    // The back-off waits are parked on the virtual clock, so a plain await would never see the
    // call end.
    const core::Result<QString> result = awaitAdvancing(datasource->uploadPhoto(path, d.id, QStringLiteral("photo_9")), clock);
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure()->message(),
              QStringLiteral("Failed to upload photo photo_9: Exception: Photo file does not exist: ") + path);
    // Four attempts have three waits between them, each the 3-second base times the attempt
    // number: 3, 6 and 9 seconds. No wait follows the last attempt. The exact list also shows that
    // no time-limited read took place, as its limit would have been recorded too.
    EXPECT_EQ(clock.waits(), (std::vector<std::chrono::milliseconds>{3s, 6s, 9s}));
}

TEST_F(DistributionDatasourceTest, AnUnsafeProjectIdNeverBecomesAStoragePath)
{
    // Joined into a path, this id would climb out of the projects folder.
    DistributionModel d = newDistribution(QStringLiteral("../other"));
    // Written straight to the store, since the test needs the document in place whatever the
    // datasource would say to such an id.
    await(distributionDocument(d.id).set(d.toMap()));
    const core::Result<bool> deleted = await(datasource->deletePhoto(d.id, QStringLiteral("photo_1")));
    ASSERT_TRUE(deleted.isFailure());
    // The message names the distribution and not the rejected project id.
    EXPECT_EQ(deleted.failure()->message(),
              QStringLiteral("Failed to delete photo: Exception: The distribution names no valid project: ") + d.id);
}

TEST_F(DistributionDatasourceTest, AnErrorOutcomeAfterTheTaskSucceededStillCountsAsStored)
{
    const DistributionModel d = storedDistribution("settle");
    const cloud::StorageReference ref = cloud::Storage::instanceFor(cloud::CloudApp::options().storageBucket)
                                            .ref(QStringLiteral("projects/") + d.projectId + QStringLiteral("/distribution/x"));
    const cloud::UploadTask task = ref.putData(QByteArray("bytes"));
    // The task must have finished before the call below, which stands for an error reported
    // although the upload went through.
    await(task.result());
    EXPECT_EQ(await(DistributionRemoteDatasource::settleAfterError(task, clock.sleep())), TaskState::success);
    // No wait was asked for: the task's state is looked at first, and a finished one is accepted
    // at once.
    EXPECT_TRUE(clock.waits().empty());
}

} // namespace
} // namespace kv::test
