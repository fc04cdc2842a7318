/*
 * Checks how picked photo files become data ready for upload: first the pure rules for size and
 * type, then real files sent through UploadManager singly, in chunks and with a second pass. The
 * runs share their state through a PreparationContext, which holds the settings, the face service
 * and the sleep function, and keeps the folder and list of temporary copies. Time is virtual, so a
 * test that expects a pause has to advance the clock while it turns the event loop. Face requests
 * go to a local server or to a closed port, so most photos here end up without faces.
 */
#include "distribution_fixture.h"
#include "face_service_fixture.h"
#include "features/distribution/domain/services/photo_compression_service.h"
#include "features/distribution/domain/services/upload_manager.h"
#include "hostile_files.h"

#include "core/images/image_decoding.h"
#include "core/utils/temporary_items.h"

#include <QDir>

namespace kv::test {
namespace {

using namespace kv::distribution;
using namespace std::chrono_literals;
using Plan = PhotoCompressionService::CopyPlan;

constexpr int64_t MB = 1024 * 1024;

// Takes the settings by value, so they live in the coroutine's own frame and do not depend on the
// caller's copy.
QCoro::Task<core::PerformanceSettings> fixedSettings(core::PerformanceSettings settings)
{
    co_return settings;
}

core::PerformanceSettings settingsWith(int chunk, bool throttling, int delayMs)
{
    core::PerformanceSettings settings;
    settings.maxConcurrentFileProcessing = chunk;
    settings.enableThrottling = throttling;
    settings.operationDelayMs = delayMs;
    return settings;
}

// Gives the size after the picture's orientation is applied, so a photo stored sideways reports
// its width and height as seen.
QSize sizeOf(const QString& path)
{
    return core::images::readImageHeader(path).uprightSize();
}

TEST(PhotoCompressionRules, SizeClassesAndScaling)
{
    struct PlanCase {
        int64_t bytes;
        int width;
        int quality;
        Plan expected;
    };
    // Expected values are quality, then width limit. Up to and including 20 MB, 85 and 2048 give
    // 77 and 1946, which fits 0.9 * 85 = 76.5 and 0.95 * 2048 = 1945.6, rounded. One byte more
    // moves to the stricter class. The rows with widths of 500 and 4000 show the bounds: 800 to
    // 2048 in the first class, 600 to 1600 in the second.
    const PlanCase plans[] = {
        {8 * MB, 2048, 85, {77, 1946}},   {20 * MB, 2048, 85, {77, 1946}}, {20 * MB + 1, 2048, 85, {59, 1600}},
        {MB, 4000, 100, {90, 2048}},      {MB, 500, 20, {30, 800}},        {30 * MB, 500, 20, {20, 600}},
        {30 * MB, 4000, 120, {80, 1600}}, {0, 1000, 50, {45, 950}},
    };
    for (const PlanCase& c : plans)
        EXPECT_EQ(PhotoCompressionService::copyPlan(c.bytes, c.width, c.quality), c.expected) << c.bytes << " " << c.width;

    struct SizeCase {
        QSize upright;
        int limit;
        QSize copy;
        QSize thumbnail;
    };
    // The longer side is brought to the limit and the other follows: 3000 * 1946 / 4000 = 1459.5
    // gives 1460. A copy is never enlarged in these cases, but a thumbnail is: 100 by 50 stays as
    // a copy and becomes 300 by 150 as a thumbnail. A side that would round to 0, as with 5000 by
    // 1, stays at 1.
    const SizeCase sizes[] = {
        {{4000, 3000}, 1946, {1946, 1460}, {300, 225}},
        {{3000, 4000}, 1946, {1460, 1946}, {225, 300}},
        {{3000, 3000}, 1946, {1946, 1946}, {300, 300}},
        {{1946, 1000}, 1946, {1946, 1000}, {300, 154}},
        {{100, 50}, 1946, {100, 50}, {300, 150}},
        {{5000, 1}, 1600, {1600, 1}, {300, 1}},
    };
    for (const SizeCase& c : sizes) {
        EXPECT_EQ(PhotoCompressionService::copySize(c.upright, c.limit), c.copy) << c.upright.width();
        EXPECT_EQ(PhotoCompressionService::thumbnailSize(c.upright), c.thumbnail) << c.upright.width();
    }

    struct TypeCase {
        const char* path;
        const char* mime;
        bool valid;
    };
    // The ending decides, whatever its case, and a dot in a folder name does not count as one.
    // Unknown endings still report image/jpeg, so the MIME type alone cannot tell whether a file
    // is accepted.
    const TypeCase types[] = {
        {"/a/b.JPG", "image/jpeg", true}, {"b.jpeg", "image/jpeg", true}, {"b.Png", "image/png", true},
        {"b.webp", "image/webp", true},   {"b.gif", "image/jpeg", false}, {"/a.b/c", "image/jpeg", false},
        {"noext", "image/jpeg", false},
    };
    for (const TypeCase& c : types) {
        EXPECT_EQ(PhotoCompressionService::getMimeType(QString::fromLatin1(c.path)), QString::fromLatin1(c.mime)) << c.path;
        EXPECT_EQ(PhotoCompressionService::isValidImageFile(QString::fromLatin1(c.path)), c.valid) << c.path;
    }
}

class PhotoProcessingTest : public DistributionTest {
protected:
    // By default a run has no throttling and a face endpoint that nobody serves, so a test gets
    // photos without faces unless it passes an endpoint of its own.
    std::shared_ptr<PreparationContext> newContext(core::PerformanceSettings settings = settingsWith(3, false, 100),
                                            QString faceEndpoint = FaceServiceStandIn::closedEndpoint())
    {
        PreparationContext::Options options;
        options.faceService = FaceRecognitionApiService(faceEndpoint);
        options.sleep = clock.sleep();
        // Captures the settings by value, because the context keeps this function after
        // newContext() has returned.
        options.settings = [settings] { return fixedSettings(settings); };
        return await(PreparationContext::create(std::move(options)));
    }
};

TEST_F(PhotoProcessingTest, ALargePhotoBecomesASmallerCopyAndAThumbnail)
{
    const QString source = file(QStringLiteral("large.jpg"));
    writePicture(source, 4000, 3000);
    const auto run = newContext();
    const PhotoProcessingResult result = await(UploadManager::processPhoto(source, 0, 1, run));
    ASSERT_TRUE(result.success) << result.error.value_or(QString()).toStdString();
    const PhotoData& data = *result.photoData;
    EXPECT_EQ(result.filePath, source);
    EXPECT_EQ(data.name, QStringLiteral("large.jpg"));
    // The copy lies in the run's own folder and is also on its list of temporary files; the
    // clean-up tests below depend on both.
    EXPECT_TRUE(data.file.startsWith(run->folder() + QStringLiteral("/compressed_")));
    EXPECT_TRUE(run->tempFiles().contains(data.file));
    EXPECT_EQ(sizeOf(data.file), QSize(1946, 1460));
    EXPECT_EQ(data.size, QFileInfo(data.file).size());
    EXPECT_EQ(data.mimeType, QStringLiteral("image/jpeg"));
    // The thumbnail exists only as bytes in memory, so it is written to a scratch file to have its
    // header read.
    QTemporaryDir scratch;
    const QString thumbnail = scratch.filePath(QStringLiteral("t.jpg"));
    writeBytes(thumbnail, data.thumbnailBytes);
    EXPECT_EQ(sizeOf(thumbnail), QSize(300, 225));
    const Value metadata(data.metadata);
    // Width and height describe the smaller copy, not the source of 4000 by 3000, while
    // originalSize below is the source's size in bytes.
    EXPECT_EQ(metadata[QStringLiteral("width")], Value(1946));
    EXPECT_EQ(metadata[QStringLiteral("height")], Value(1460));
    QStringList keys;
    for (const auto& entry : data.metadata)
        keys << entry.first.toString();
    // Joining the keys checks their order as well as their presence.
    EXPECT_EQ(keys.join(','), QStringLiteral("width,height,originalName,uploadedAt,originalSize,compressed"));
    EXPECT_EQ(metadata[QStringLiteral("originalSize")], Value(int64_t(QFileInfo(source).size())));
    EXPECT_EQ(metadata[QStringLiteral("compressed")], Value(true));
    // No face service answered: both lists stay absent.
    EXPECT_EQ(data.faceDetections, nullptr);
    EXPECT_EQ(data.faceEmbeddings, nullptr);
}

TEST_F(PhotoProcessingTest, SourcesOfEveryKind)
{
    writePicture(file(QStringLiteral("small.png")), 800, 600, PictureFormat::png);
    writePicture(file(QStringLiteral("square.webp")), 2500, 2500, PictureFormat::webp);
    // Orientation 6 means a quarter turn, so the stored 3000 by 2000 is 2000 by 3000 upright. The
    // limit of 1946 then applies to the height, and 2000 * 1946 / 3000 gives a width of 1297.
    writePicture(file(QStringLiteral("sideways.jpg")), 3000, 2000, PictureFormat::jpeg, 6);
    // Has an accepted ending, so it passes the type check and fails only when it is decoded. The
    // GIF below is turned down for its ending alone.
    writeBytes(file(QStringLiteral("broken.jpg")), QByteArray("not a picture at all"));
    writeBytes(file(QStringLiteral("clip.gif")), QByteArray("GIF89a"));
    // Opening a FIFO for reading can block until a writer comes, and /dev/zero never ends. Both
    // have accepted endings, so they have to be turned down for their kind of file before anything
    // is read.
    ASSERT_FALSE(makeFifo(file(QStringLiteral("fifo.jpg"))).isEmpty());
    ASSERT_FALSE(makeLink(file(QStringLiteral("zero.jpg")), QStringLiteral("/dev/zero")).isEmpty());
    ASSERT_TRUE(QDir().mkdir(file(QStringLiteral("folder.jpg"))));
    const FifoUnblocker unblocker(file(QStringLiteral("fifo.jpg")));
    const QString notRegular = QStringLiteral("Not a regular file: ");
    struct Case {
        const char* name;
        bool success;
        QString error;
        const char* mime;
        QSize copy;
    };
    const Case cases[] = {
        {"small.png", true, {}, "image/png", {800, 600}},
        {"square.webp", true, {}, "image/webp", {1946, 1946}},
        {"sideways.jpg", true, {}, "image/jpeg", {1297, 1946}}, // upright first, then the limit
        {"broken.jpg", false,
         QStringLiteral("Exception: Failed to generate thumbnail: Exception: Failed to decode image for thumbnail"), "", {}},
        {"clip.gif", false, QStringLiteral("Invalid image file type"), "", {}},
        {"missing.jpg", false, QStringLiteral("File does not exist"), "", {}},
        {"fifo.jpg", false, notRegular + file(QStringLiteral("fifo.jpg")), "", {}},
        {"zero.jpg", false, notRegular + file(QStringLiteral("zero.jpg")), "", {}},
        {"folder.jpg", false, notRegular + file(QStringLiteral("folder.jpg")), "", {}},
    };
    const auto run = newContext();
    for (const Case& c : cases) {
        const PhotoProcessingResult result =
            await(UploadManager::processPhoto(file(QString::fromLatin1(c.name)), 0, 1, run));
        EXPECT_EQ(result.success, c.success) << c.name;
        // A failed result is checked only for its exact message; its photoData is not touched.
        if (!c.success) {
            EXPECT_EQ(result.error, c.error) << c.name;
            continue;
        }
        // The MIME type reported is the source's, PNG or WebP included, although the copy itself
        // is a JPEG.
        EXPECT_EQ(result.photoData->mimeType, QString::fromLatin1(c.mime)) << c.name;
        EXPECT_TRUE(result.photoData->file.endsWith(QStringLiteral(".jpg"))) << c.name;
        EXPECT_EQ(sizeOf(result.photoData->file), c.copy) << c.name;
        // The loader is found from the file's content, so this proves that the copy really is a
        // JPEG and not just named like one.
        EXPECT_EQ(core::images::readImageHeader(result.photoData->file).loader, QStringLiteral("jpegload_source"));
    }
}

TEST_F(PhotoProcessingTest, ChunksPauseBetweenThemOnlyWhenThrottled)
{
    QStringList files;
    // Seven files in chunks of three make 3 + 3 + 1, which leaves two gaps between chunks.
    for (int i = 0; i < 7; ++i) {
        files << file(QStringLiteral("p%1.jpg").arg(i));
        writePicture(files.last(), 40, 30);
    }
    for (bool throttling : {true, false}) {
        // A new clock for each round, so the waits of the throttled round are not counted in the
        // other one.
        VirtualClock pauses;
        PreparationContext::Options options;
        options.faceService = FaceRecognitionApiService(FaceServiceStandIn::closedEndpoint());
        options.sleep = pauses.sleep();
        const core::PerformanceSettings settings = settingsWith(3, throttling, 250);
        options.settings = [settings] { return fixedSettings(settings); };
        const auto run = await(PreparationContext::create(std::move(options)));
        std::optional<BatchProcessingResult> done;
        // The lambda captures nothing and gets its values as parameters. Captures would be gone
        // once the temporary lambda ends, while the coroutine may still be suspended; parameters
        // are kept in its frame. The optional is passed by reference, so it has to outlive the
        // task.
        auto runner = [](std::shared_ptr<PreparationContext> r, QStringList f,
                         std::optional<BatchProcessingResult>& out) -> QCoro::Task<void> {
            out.emplace(co_await UploadManager::processWithRetry(f, r));
        }(run, files, done);
        // Moves the clock only for a pause, never for a face request's time limit.
        ASSERT_TRUE(waitFor([&] {
            if (!done && !pauses.waits().empty() && pauses.waits().back() == 250ms && pauses.parked() > 0)
                pauses.advance();
            return done.has_value();
        }));
        EXPECT_EQ(done->results.size(), 7);
        EXPECT_EQ(done->failedCount, 0);
        // Two pauses for three chunks: none follows the last one. Without throttling the 250 ms
        // wait must not occur at all.
        EXPECT_EQ(std::count(pauses.waits().begin(), pauses.waits().end(), 250ms), throttling ? 2 : 0);
        pauses.drain();
        // The results keep the order of the input list, across chunks as well as inside them.
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(done->results[i].filePath, files[i]);
    }
}

TEST_F(PhotoProcessingTest, FailedFilesThatStillExistGetOneMorePass)
{
    writePicture(file(QStringLiteral("good.jpg")), 40, 30);
    writeBytes(file(QStringLiteral("bad.jpg")), QByteArray("broken"));
    const auto run = newContext();

    // The missing file fails but is not there to be tried again, so the run ends after the first
    // pass, and the check below finds no wait of 2 s.
    const BatchProcessingResult onlyGone =
        await(UploadManager::processWithRetry({file(QStringLiteral("good.jpg")), file(QStringLiteral("gone.jpg"))}, run));
    EXPECT_EQ(onlyGone.results.size(), 2);
    EXPECT_EQ(onlyGone.failedCount, 1);
    EXPECT_EQ(onlyGone.errors, QStringList{file(QStringLiteral("gone.jpg")) + QStringLiteral(": File does not exist")});
    EXPECT_EQ(std::count(clock.waits().begin(), clock.waits().end(), 2s), 0);

    std::optional<BatchProcessingResult> retried;
    auto runner = [](std::shared_ptr<PreparationContext> r, QStringList f,
                     std::optional<BatchProcessingResult>& out) -> QCoro::Task<void> {
        out.emplace(co_await UploadManager::processWithRetry(f, r));
    }(run, {file(QStringLiteral("bad.jpg")), file(QStringLiteral("good.jpg"))}, retried);
    // The second pass starts only after a wait of 2 s. The clock is moved just when that wait is
    // the latest one and still pending, so the time limit of a face request is not set off by
    // mistake.
    ASSERT_TRUE(waitFor([&] {
        if (!retried && !clock.waits().empty() && clock.waits().back() == 2s && clock.parked() > 0)
            clock.advance();
        return retried.has_value();
    }));
    // The good one from the first pass, then the bad one again.
    ASSERT_EQ(retried->results.size(), 2);
    // The bad file was first in the input but comes second here: its first result is dropped and
    // that of the repeat is added at the end.
    EXPECT_TRUE(retried->results[0].success);
    EXPECT_EQ(retried->results[1].filePath, file(QStringLiteral("bad.jpg")));
    // The bad file counts as one failure although it failed twice, while the error list keeps a
    // message from each pass.
    EXPECT_EQ(retried->failedCount, 1);
    EXPECT_EQ(retried->errors.size(), 2);
}

TEST_F(PhotoProcessingTest, FacesFromTheServiceAndTheCleanUpOfOneRunOnly)
{
    FaceServiceStandIn faces;
    // The location is given as edges and is stored as left, top, width and height: 11 - 1 = 10
    // wide and 21 - 1 = 20 high. The face index 1 becomes the id face_1.
    faces.answer.body = R"({"success": true, "total_images": 1, "results": [{"faces": [
        {"face_index": 1, "location": {"top": 1, "right": 11, "bottom": 21, "left": 1}, "embedding": [0.5], "confidence": 0.8}]}]})";
    writePicture(file(QStringLiteral("face.jpg")), 60, 40);
    const auto withFaces = newContext(settingsWith(3, false, 100), faces.endpoint());
    // A second run over the same source, with no face service. Its id and copy must differ from
    // the first run's, or cleaning up one run would take the other's file.
    const auto other = newContext();
    const PhotoProcessingResult one = await(UploadManager::processPhoto(file(QStringLiteral("face.jpg")), 0, 1, withFaces));
    const PhotoProcessingResult two = await(UploadManager::processPhoto(file(QStringLiteral("face.jpg")), 0, 1, other));
    ASSERT_TRUE(one.success && two.success);
    ASSERT_NE(one.photoData->faceDetections, nullptr);
    EXPECT_EQ(one.photoData->faceDetections->size(), 1);
    EXPECT_EQ(one.photoData->faceDetections->first(), (FaceDetection{QStringLiteral("face_1"), 1, 1, 10, 20, 0.8}));
    // Only the run that was given this endpoint may have reached the server.
    EXPECT_EQ(faces.requests, 1);
    EXPECT_NE(one.photoData->id, two.photoData->id);
    EXPECT_NE(one.photoData->file, two.photoData->file);

    // Removes the copies of the run it is given and empties its list. The other run's copy and the
    // user's source file have to remain.
    UploadManager::cleanupAfterProcessing(*withFaces);
    EXPECT_FALSE(QFileInfo::exists(one.photoData->file));
    EXPECT_TRUE(withFaces->tempFiles().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(two.photoData->file));
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("face.jpg"))));
}

TEST_F(PhotoProcessingTest, ARunsCopiesGoWithItOrWhenTheProgramEndsDuringIt)
{
    writePicture(file(QStringLiteral("photo.jpg")), 3000, 2000);
    std::shared_ptr<PreparationContext> ended = newContext();
    const std::shared_ptr<PreparationContext> underWay = newContext();
    // The list holds extra references to both contexts, but only until the loop ends, so the reset
    // below really drops the last one.
    for (const auto& run : {ended, underWay})
        ASSERT_TRUE(await(UploadManager::processPhoto(file(QStringLiteral("photo.jpg")), 0, 1, run)).success);
    // The path has to be read before the reset, as the context is gone afterwards.
    const QString endedFolder = ended->folder();
    ended.reset();
    EXPECT_FALSE(QFileInfo::exists(endedFolder));
    // The program ends while a run is still under way: the run never resumes, its copies go.
    ASSERT_EQ(underWay->tempFiles().size(), 1);
    // The context is still held here, so it is this call and not the context's destructor that
    // removes the folder.
    core::TemporaryItems::discardEverywhere();
    EXPECT_FALSE(QFileInfo::exists(underWay->folder()));
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("photo.jpg"))));
}

TEST_F(PhotoProcessingTest, AFaceAnswerBeyondItsBoundsStoresThePhotoWithoutFaces)
{
    FaceServiceStandIn faces;
    // The first value plus 4096 from the loop make an embedding of 4097 numbers, inside an answer
    // that otherwise reports success.
    QByteArray embedding = "0.5";
    for (int i = 1; i < 4097; ++i)
        embedding += ", 0.5";
    faces.answer.body = R"({"success": true, "total_images": 1, "results": [{"faces": [{"embedding": [)" + embedding
                        + "]}]}]}";
    writePicture(file(QStringLiteral("face.jpg")), 60, 40);
    // The context is a temporary and is released after this statement, so the checks below use
    // only what the result holds in memory and not the copy on disk.
    const PhotoProcessingResult result = await(
        UploadManager::processPhoto(file(QStringLiteral("face.jpg")), 0, 1, newContext(settingsWith(3, false, 100), faces.endpoint())));
    ASSERT_TRUE(result.success) << result.error.value_or(QString()).toStdString();
    // The service was asked once, so the lists are absent because its answer was rejected and not
    // because the request was left out.
    EXPECT_EQ(faces.requests, 1);
    EXPECT_EQ(result.photoData->faceDetections, nullptr);
    EXPECT_EQ(result.photoData->faceEmbeddings, nullptr);
}

} // namespace
} // namespace kv::test
