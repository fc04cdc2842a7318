/*
 * Exercises photo upload and deletion through the repository and checks the outcome in the stored
 * document itself, not just in the returned result. Each test stores a distribution, prepares
 * photos on disk, runs the repository and reads the document back. Tests that meet a batch pause
 * or a retry cannot simply await the upload: they start it as a coroutine and step the fixture's
 * clock until a result appears. The others await directly.
 */
#include "core/cloud/field_value.h"
#include "core/cloud/value_fields.h"
#include "distribution_fixture.h"
#include "face_service_fixture.h"
#include "features/distribution/data/models/distribution_photo_model.h"
#include "features/distribution/data/repositories/distribution_repository_impl.h"

#include <QSet>

namespace kv::test {
namespace {

using namespace kv::distribution;
using namespace std::chrono_literals;

class DistributionRepositoryTest : public DistributionTest {
protected:
    // The inherited set-up runs first, because the repository is built over the data source that
    // the fixture supplies.
    void SetUp() override
    {
        DistributionTest::SetUp();
        repository = std::make_shared<DistributionRepositoryImpl>(datasource);
    }

    // A prepared photo whose file is a small real picture.
    PhotoData prepared(const QString& name)
    {
        const QString path = file(name);
        // The picture is written once for each name; a second call with the same name reuses the
        // file but still gets a new photo id.
        if (!QFileInfo::exists(path))
            writePicture(path, 32, 24);
        // Detections are set and embeddings are null on purpose, so a test can tell a stored list
        // from an absent one. The thumbnail's length is given explicitly: 3 marker bytes plus 10
        // characters make 13.
        return PhotoData{
            .id = newPhotoId(),
            .name = name,
            .file = path,
            .thumbnailBytes = QByteArray("\xFF\xD8\xFF thumbnail", 13),
            .size = QFileInfo(path).size(),
            .mimeType = QStringLiteral("image/jpeg"),
            .metadata = ValueMap{{Value("width"), Value(32)}, {Value("compressed"), Value(false)}},
            .faceDetections = std::make_shared<const QList<FaceDetection>>(
                QList<FaceDetection>{{QStringLiteral("face_0"), 1, 2, 3, 4, 0.5}}),
            .faceEmbeddings = nullptr,
        };
    }

    // Returns the ids in stored order, so callers can check order and duplicates as well as
    // presence. The document must hold a photo list, since the pointer is dereferenced unchecked.
    QStringList storedIds(const QString& distributionId)
    {
        QStringList ids;
        const DistributionModel stored = readBack(distributionId);
        for (const DistributionPhoto& photo : *stored.photos)
            ids << photo.id;
        return ids;
    }

    std::shared_ptr<DistributionRepositoryImpl> repository;
};

TEST_F(DistributionRepositoryTest, StoredPhotosAreAppendedInOrderWithTheStoreTime)
{
    const DistributionModel d = storedDistribution("append");
    const QList<PhotoData> photos{prepared(QStringLiteral("a.jpg")), prepared(QStringLiteral("b.jpg"))};
    const core::Result<QList<DistributionPhoto>> stored = await(repository->uploadPhotos(d.id, photos));
    ASSERT_TRUE(stored.isValue()) << stored.failure()->message().toStdString();
    ASSERT_EQ(stored.value().size(), 2);
    EXPECT_EQ(stored.value()[0].id, photos[0].id);
    // This compares pointers: the returned record shares the detection list of the prepared photo.
    // After the round trip through the store, further down, only the contents can be equal.
    EXPECT_EQ(stored.value()[0].faceDetections, photos[0].faceDetections);
    EXPECT_EQ(stored.value()[1].faceEmbeddings, nullptr);

    // The raw document is fetched because the update time is checked in its stored form, as a
    // timestamp value. The same snapshot then feeds the model.
    const cloud::DocumentSnapshot document = await(distributionDocument(d.id).get());
    EXPECT_TRUE(cloud::Timestamp::fromValue(document.get(QStringLiteral("updatedAt"))).has_value());
    const DistributionModel back = DistributionModel::fromMap(document.data());
    ASSERT_EQ(back.photos->size(), 2);
    const DistributionPhoto& first = back.photos->first();
    EXPECT_EQ(first.id, photos[0].id);
    EXPECT_EQ(first.url, stored.value()[0].url);
    EXPECT_EQ(first.thumbnailUrl, stored.value()[0].thumbnailUrl);
    EXPECT_EQ(*first.metadata, photos[0].metadata);
    ASSERT_NE(first.faceDetections, nullptr);
    EXPECT_EQ(*first.faceDetections, *photos[0].faceDetections);
    EXPECT_EQ(first.faceEmbeddings, nullptr);
    // Comparing the two maps covers whatever the photo model writes, including fields not checked
    // one by one above.
    EXPECT_EQ(DistributionPhotoModel(first).toMap(), DistributionPhotoModel(stored.value()[0]).toMap());

    // The same photo once more: stored again, but its record is not added twice.
    ASSERT_TRUE(await(repository->uploadPhotos(d.id, {photos[0]})).isValue());
    EXPECT_EQ(storedIds(d.id), (QStringList{photos[0].id, photos[1].id}));
}

TEST_F(DistributionRepositoryTest, WithNoFaceServiceReachableThePhotoIsStoredWithoutFaces)
{
    const DistributionModel d = storedDistribution("nofaces");
    writePicture(file(QStringLiteral("portrait.jpg")), 120, 160);
    PreparationContext::Options options;
    // Points the preparation at an endpoint where nothing listens. Preparation must still succeed,
    // since missing faces are not a reason to refuse a photo.
    options.faceService = FaceRecognitionApiService(FaceServiceStandIn::closedEndpoint());
    const auto run = await(PreparationContext::create(std::move(options)));
    const PhotoProcessingResult prepared =
        await(UploadManager::processPhoto(file(QStringLiteral("portrait.jpg")), 0, 1, run));
    ASSERT_TRUE(prepared.success) << prepared.error.value_or(QString()).toStdString();
    const core::Result<QList<DistributionPhoto>> stored = await(repository->uploadPhotos(d.id, {*prepared.photoData}));
    ASSERT_TRUE(stored.isValue()) << stored.failure()->message().toStdString();
    const cloud::DocumentSnapshot document = await(distributionDocument(d.id).get());
    // The records are read as raw values, so the null face fields are seen as the store returns
    // them, before the model interprets them.
    const ValueList records = document.get(QStringLiteral("photos")).toList();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0][QStringLiteral("faceDetections")].isNull());
    EXPECT_TRUE(records[0][QStringLiteral("faceEmbeddings")].isNull());
    EXPECT_EQ(records[0][QStringLiteral("name")], Value("portrait.jpg"));
    EXPECT_EQ(records[0][QStringLiteral("mimeType")], Value("image/jpeg"));
    // Clean-up has to follow the upload, which reads the prepared file. The last check shows that
    // the clean-up removes that file.
    UploadManager::cleanupAfterProcessing(*run);
    EXPECT_FALSE(QFileInfo::exists(prepared.photoData->file));
}

// Twelve photos split into batches of 5, 5 and 2. That leaves two gaps, hence two pauses of 500 ms
// and none after the last batch.
TEST_F(DistributionRepositoryTest, BatchesOfFiveWithPausesBetween)
{
    const DistributionModel d = storedDistribution("batches");
    QList<PhotoData> photos;
    for (int i = 0; i < 12; ++i)
        photos << prepared(QStringLiteral("p%1.jpg").arg(i));
    std::optional<core::Result<QList<DistributionPhoto>>> done;
    // The lambda captures nothing and takes its data as parameters, because the closure dies at
    // the end of this statement while the coroutine lives on. Value parameters are kept in the
    // coroutine's frame; the result is a reference, so it is declared before the runner.
    auto runner = [](std::shared_ptr<DistributionRepositoryImpl> r, QString id, QList<PhotoData> p,
                     std::optional<core::Result<QList<DistributionPhoto>>>& out) -> QCoro::Task<void> {
        out.emplace(co_await r->uploadPhotos(id, p));
    }(repository, d.id, photos, done);
    // The clock moves only while something is parked on it and the newest recorded wait is the 500
    // ms pause. Other waits are not stepped over here.
    ASSERT_TRUE(waitFor([&] {
        if (!done && !clock.waits().empty() && clock.waits().back() == 500ms && clock.parked() > 0)
            clock.advance();
        return done.has_value();
    }));
    ASSERT_TRUE(done->isValue()) << done->failure()->message().toStdString();
    EXPECT_EQ(done->value().size(), 12);
    EXPECT_EQ(std::count(clock.waits().begin(), clock.waits().end(), 500ms), 2);
    QStringList expected;
    for (const PhotoData& p : photos)
        expected << p.id;
    // The order must hold across batch borders too, not only within one batch.
    EXPECT_EQ(storedIds(d.id), expected);
}

TEST_F(DistributionRepositoryTest, ABatchWithNothingStoredIsPassedOverThreeTimes)
{
    const DistributionModel d = storedDistribution("nothing");
    PhotoData gone = prepared(QStringLiteral("gone.jpg"));
    // The picture made by the helper stays on disk, but the photo now names a path that was never
    // written, so every try fails when the file is read.
    gone.file = file(QStringLiteral("never-there.jpg"));
    std::optional<core::Result<QList<DistributionPhoto>>> done;
    auto runner = [](std::shared_ptr<DistributionRepositoryImpl> r, QString id, QList<PhotoData> p,
                     std::optional<core::Result<QList<DistributionPhoto>>>& out) -> QCoro::Task<void> {
        out.emplace(co_await r->uploadPhotos(id, p));
    }(repository, d.id, {gone}, done);
    // Any parked wait is stepped over here, because the exact list of waits is checked afterwards.
    ASSERT_TRUE(waitFor([&] {
        if (!done && clock.parked() > 0)
            clock.advance();
        return done.has_value();
    }));
    ASSERT_TRUE(done->isFailure());
    // The message nests from the outside in: batch number, photo name, the upload's error, then
    // the cause with the path.
    EXPECT_EQ(done->failure()->message(),
              QStringLiteral("Batch 1: gone.jpg: Failed to upload photo gone.jpg: Cannot read the length of ")
                  + gone.file);
    // Three tries have two waits between them, so there is no wait after the last failure.
    EXPECT_EQ(clock.waits(), (std::vector<std::chrono::milliseconds>{2s, 2s}));
    // An empty list succeeds with an empty result. It is awaited directly, with nobody stepping
    // the clock.
    EXPECT_TRUE(await(repository->uploadPhotos(d.id, {})).value().isEmpty());
}

TEST_F(DistributionRepositoryTest, ARecordThatCannotBeAppendedFailsThePhotoAndRemovesItsObjects)
{
    DistributionModel d = newDistribution(uniqueProjectId("noappend"));
    cloud::Fields fields = d.toMap();
    // Text in place of the list makes the append fail after the photo's objects have been
    // uploaded, which is the state the removal has to deal with.
    cloud::setField(fields, QStringLiteral("photos"), Value("not a list"));
    await(distributionDocument(d.id).set(fields));
    const PhotoData photo = prepared(QStringLiteral("a.jpg"));
    std::optional<core::Result<QList<DistributionPhoto>>> done;
    auto runner = [](std::shared_ptr<DistributionRepositoryImpl> r, QString id, QList<PhotoData> p,
                     std::optional<core::Result<QList<DistributionPhoto>>>& out) -> QCoro::Task<void> {
        out.emplace(co_await r->uploadPhotos(id, p));
    }(repository, d.id, {photo}, done);
    // Only the 2 s wait between tries is stepped over; a wait of another length does not move the
    // clock.
    ASSERT_TRUE(waitFor([&] {
        if (!done && !clock.waits().empty() && clock.waits().back() == 2s && clock.parked() > 0)
            clock.advance();
        return done.has_value();
    }));
    ASSERT_TRUE(done->isFailure());
    // Only the start is compared, because the rest of the message comes from the store.
    EXPECT_TRUE(done->failure()->message().startsWith(
        QStringLiteral("Batch 1: a.jpg: Failed to upload photo a.jpg: Exception: Failed to add photo to Firestore: ")))
        << done->failure()->message().toStdString();
    const cloud::Storage storage = cloud::Storage::instanceFor(cloud::CloudApp::options().storageBucket);
    const QString folder = QStringLiteral("projects/") + d.projectId + QStringLiteral("/distribution/");
    // Pictures and thumbnails lie in separate folders, so both are listed. An object left behind
    // by any of the tries would show up here.
    EXPECT_TRUE(await(storage.ref(folder).listAll()).items.empty());
    EXPECT_TRUE(await(storage.ref(folder + QStringLiteral("thumbnails")).listAll()).items.empty());
}

TEST_F(DistributionRepositoryTest, OverlappingRunsAndDeletionsLoseNoRecord)
{
    const DistributionModel d = storedDistribution("overlap");
    QList<PhotoData> early;
    for (int i = 0; i < 4; ++i)
        early << prepared(QStringLiteral("early%1.jpg").arg(i));
    // Four photos fit in one batch of five, as do the runs of three below, so no pause needs the
    // clock and plain awaiting is enough.
    ASSERT_EQ(await(repository->uploadPhotos(d.id, early)).value().size(), 4);
    // A second repository: its changes meet this one's only in the store's transactions.
    const auto otherRepository = std::make_shared<DistributionRepositoryImpl>(datasource);
    QList<PhotoData> runA;
    QList<PhotoData> runB;
    for (int i = 0; i < 3; ++i) {
        runA << prepared(QStringLiteral("a%1.jpg").arg(i));
        runB << prepared(QStringLiteral("b%1.jpg").arg(i));
    }
    // Both uploads are started before either is awaited, and the deletions are started on top of
    // them, so the changes to the one document overlap.
    auto a = repository->uploadPhotos(d.id, runA);
    auto b = otherRepository->uploadPhotos(d.id, runB);
    std::vector<QCoro::Task<core::Result<bool>>> removals;
    // Even indexes go through the first repository and odd ones through the second, so deletions
    // also compete across the two instances.
    for (int i = 0; i < 4; ++i)
        removals.push_back((i % 2 ? otherRepository : repository)->deletePhoto(d.id, early[i].id));
    for (auto& removal : removals)
        EXPECT_TRUE(await(std::move(removal)).value());
    EXPECT_EQ(await(std::move(a)).value().size(), 3);
    EXPECT_EQ(await(std::move(b)).value().size(), 3);
    QSet<QString> expected;
    for (const PhotoData& p : runA + runB)
        expected.insert(p.id);
    const QStringList ids = storedIds(d.id);
    // Of 4 early and 3 + 3 new photos, the 4 early ones are deleted, which leaves 6. The count is
    // checked apart from the set, because a set would hide a record added twice. The order between
    // the two runs is not fixed.
    EXPECT_EQ(ids.size(), 6);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()), expected);
}

TEST_F(DistributionRepositoryTest, DeletionRemovesTheRecordAndKeepsTheUpdateTime)
{
    const DistributionModel d = storedDistribution("delete");
    const PhotoData photo = prepared(QStringLiteral("a.jpg"));
    const PhotoData kept = prepared(QStringLiteral("b.jpg"));
    ASSERT_TRUE(await(repository->uploadPhotos(d.id, {photo, kept})).isValue());
    // Its objects are gone already: the record still goes.
    ASSERT_TRUE(await(datasource->deletePhoto(d.id, photo.id)).value());
    // Taken after the upload and before the record is deleted, so the comparison at the end covers
    // both the real deletion and the one with an unknown id.
    const Value updatedAt = await(distributionDocument(d.id).get()).get(QStringLiteral("updatedAt"));
    EXPECT_TRUE(await(repository->deletePhoto(d.id, photo.id)).value());
    EXPECT_EQ(storedIds(d.id), QStringList{kept.id});
    // An id without a record: the list stays.
    EXPECT_TRUE(await(repository->deletePhoto(d.id, QStringLiteral("photo_0_0"))).value());
    EXPECT_EQ(storedIds(d.id), QStringList{kept.id});
    EXPECT_EQ(await(distributionDocument(d.id).get()).get(QStringLiteral("updatedAt")), updatedAt);
    // A missing photo counts as success, but a missing distribution is a failure.
    EXPECT_EQ(await(repository->deletePhoto(QStringLiteral("dist_none"), photo.id)).failure()->message(),
              QStringLiteral("Distribution not found"));
}

} // namespace
} // namespace kv::test
