/*
 * Drives a LocalThumbnailCache with small generated pictures and checks the status, size and
 * colours it hands back, along with the ready and failed signals it sends. An ask returns at once,
 * mostly as Loading, and the result comes in once the test lets the event loop run, which the
 * fetch helper does by polling. Tests about ageing replace the cache's clock with a time point in
 * the fixture and step it by hand. Tests about order and withdrawal allow a single decode at a
 * time, so that the sequence of arrivals can be predicted exactly.
 */
#include "core/widgets/local_thumbnail_cache.h"

#include "test_pictures.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

using kv::core::LocalThumbnailCache;
using kv::core::images::SharedThumbnails;
using Status = LocalThumbnailCache::Status;
using namespace kv::test;
using namespace std::chrono_literals;

namespace {

class LocalThumbnails : public PictureFolderTest {
protected:
    // Asks until the picture is ready or failed; the decode runs off this thread.
    static Status fetch(LocalThumbnailCache& cache, const QString& path, QSize size, QImage* out,
                        Qt::AspectRatioMode mode = Qt::KeepAspectRatio)
    {
        // This first ask queues the decode. The poll then repeats it, and qWaitFor runs the event
        // loop in between, so finished work can reach the cache. On a timeout the status is still
        // Loading, which also fails the caller's own check.
        Status status = cache.thumbnail(path, size, mode, out);
        if (!QTest::qWaitFor([&] { return (status = cache.thumbnail(path, size, mode, out)) != Status::Loading; }, 10000))
            ADD_FAILURE() << "no thumbnail in time for " << path.toStdString();
        return status;
    }

    // `count` small pictures named `stem` and a number.
    QStringList writePictures(const QString& stem, int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths.append(write(stem + QString::number(i) + QStringLiteral(".png"), pngBytes(redBlueHalves(64, 48))));
        return paths;
    }

    // Writes `bytes` over the file at `path`, with a later modification time.
    static void replace(const QString& path, const QByteArray& bytes)
    {
        ASSERT_TRUE(writeBytes(path, bytes));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Five seconds ahead makes the new time differ from the old one even when both writes fall
        // within the same tick of the file system's clock.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    }

    // Time that moves only when the test moves m_now.
    LocalThumbnailCache::Clock testClock()
    {
        // The function reads m_now through the fixture, so moving m_now later affects a cache that
        // already exists. The cache must not outlive the fixture; here it is a local of the test
        // body.
        return [this] { return m_now; };
    }

    static QStringList arrivedPaths(const QSignalSpy& ready)
    {
        QStringList paths;
        for (const QList<QVariant>& arguments : ready)
            paths.append(arguments.at(0).toString());
        return paths;
    }

    std::chrono::steady_clock::time_point m_now{std::chrono::hours(1)};
};

QColor centreOf(const QImage& image, double yFraction)
{
    // The middle column is sampled. The fraction must stay below 1: 0.9 of 60 rows gives row 54.
    return image.pixelColor(image.width() / 2, int(image.height() * yFraction));
}

} // namespace

TEST_F(LocalThumbnails, DecodedAtTheAskedSizeAndUpright)
{
    LocalThumbnailCache cache(1 << 20, 2);
    QSignalSpy ready(&cache, &LocalThumbnailCache::thumbnailReady);
    // Stored 400 × 200 lying on its side (orientation 6): upright it is 200 × 400, red on top.
    const QString sideways = write("sideways.jpg", jpegBytes(withExif(redBlueHalves(400, 200), 6)));
    const QString wide = write("wide.png", pngBytes(redBlueHalves(400, 100)));
    const QString tiny = write("tiny.png", pngBytes(redBlueHalves(20, 10)));
    QImage image;

    ASSERT_EQ(cache.thumbnail(sideways, {80, 60}, Qt::KeepAspectRatio, &image), Status::Loading);
    ASSERT_EQ(fetch(cache, sideways, {80, 60}, &image), Status::Ready);
    // The upright 200 × 400 fits 80 × 60 by the smaller of 0.4 and 0.15, which gives 30 × 60.
    // Fitting the size as stored would give 80 × 40.
    EXPECT_EQ(image.size(), QSize(30, 60));
    EXPECT_GT(centreOf(image, 0.1).red(), 200);
    EXPECT_GT(centreOf(image, 0.9).blue(), 200);

    ASSERT_EQ(fetch(cache, wide, {80, 60}, &image, Qt::KeepAspectRatioByExpanding), Status::Ready);
    // Expanding takes the larger of 80/400 and 60/100, so 0.6: the height fits exactly and the
    // width runs over the box.
    EXPECT_EQ(image.size(), QSize(240, 60));
    ASSERT_EQ(fetch(cache, tiny, {80, 60}, &image), Status::Ready);
    EXPECT_EQ(image.size(), QSize(20, 10)) << "never enlarged";
    EXPECT_EQ(ready.count(), 3);
    EXPECT_EQ(ready.at(0).at(0).toString(), sideways);

    // Asked again: from the cache, no new decode.
    EXPECT_EQ(cache.thumbnail(sideways, {80, 60}, Qt::KeepAspectRatio, &image), Status::Ready);
    EXPECT_EQ(ready.count(), 3);
}

TEST_F(LocalThumbnails, AChangedFileIsDecodedAgainOnceLookedAtAgain)
{
    LocalThumbnailCache cache(1 << 20, 1, SharedThumbnails::standardRoot(), testClock());
    const QString path = write("photo.png", pngBytes(redBlueHalves(100, 50)));
    QImage image;
    ASSERT_EQ(fetch(cache, path, {40, 40}, &image), Status::Ready);
    EXPECT_EQ(image.size(), QSize(40, 20));

    replace(path, pngBytes(redBlueHalves(50, 100)));
    // Paints soon after answer from the last look at the file.
    m_now += LocalThumbnailCache::kRecheckInterval - 1ms;
    // One millisecond short of the interval the file's new content goes unnoticed, so the 100 × 50
    // picture still answers.
    EXPECT_EQ(cache.thumbnail(path, {40, 40}, Qt::KeepAspectRatio, &image), Status::Ready);
    EXPECT_EQ(image.size(), QSize(40, 20));

    m_now += 1ms;
    // Exactly at the interval the file is looked at again. The old picture is not handed out
    // meanwhile; the ask reports Loading until the new one is decoded.
    EXPECT_EQ(cache.thumbnail(path, {40, 40}, Qt::KeepAspectRatio, &image), Status::Loading);
    ASSERT_EQ(fetch(cache, path, {40, 40}, &image), Status::Ready);
    EXPECT_EQ(image.size(), QSize(20, 40));
}

TEST_F(LocalThumbnails, TheByteBoundHoldsAndTheLeastRecentlyUsedGoesFirst)
{
    // Each 40 × 40 thumbnail takes 6,400 bytes in 32-bit pixels: room for two.
    LocalThumbnailCache cache(13000, 1);
    QStringList paths;
    for (int i = 0; i < 3; ++i)
        paths.append(write(QStringLiteral("p%1.png").arg(i), pngBytes(redBlueHalves(80, 80))));
    QImage image;
    ASSERT_EQ(fetch(cache, paths[0], {40, 40}, &image), Status::Ready);
    // Taken from a real thumbnail, so the sum below also holds if rows carry padding.
    const qsizetype one = image.sizeInBytes();
    ASSERT_EQ(fetch(cache, paths[1], {40, 40}, &image), Status::Ready);
    // This hit makes the first picture newer than the second. Without it the third would push out
    // the first.
    EXPECT_EQ(cache.thumbnail(paths[0], {40, 40}, Qt::KeepAspectRatio, &image), Status::Ready); // used last
    ASSERT_EQ(fetch(cache, paths[2], {40, 40}, &image), Status::Ready);

    EXPECT_LE(cache.cachedBytes(), 13000);
    EXPECT_EQ(cache.cachedBytes(), 2 * one);
    EXPECT_EQ(cache.thumbnail(paths[0], {40, 40}, Qt::KeepAspectRatio, &image), Status::Ready);
    // Asked last, because a miss starts a new decode that could change what is held.
    EXPECT_EQ(cache.thumbnail(paths[1], {40, 40}, Qt::KeepAspectRatio, &image), Status::Loading);
}

TEST_F(LocalThumbnails, ABrokenFileFailsOnceUntilItChanges)
{
    LocalThumbnailCache cache(1 << 20, 1, SharedThumbnails::standardRoot(), testClock());
    QSignalSpy failed(&cache, &LocalThumbnailCache::thumbnailFailed);
    QSignalSpy ready(&cache, &LocalThumbnailCache::thumbnailReady);
    const QString broken = write("broken.jpg", QByteArray("\xFF\xD8\xFF\xE0 this is not really a jpeg"));
    // The size claimed is 400 million pixels, and the picture is expected to fail on that account
    // rather than be decoded.
    const QString huge = write("huge.jpg", jpegClaimingSize(20000, 20000));
    QImage image;
    EXPECT_EQ(fetch(cache, broken, {80, 60}, &image), Status::Failed);
    EXPECT_EQ(fetch(cache, huge, {80, 60}, &image), Status::Failed);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cache.thumbnail(broken, {80, 60}, Qt::KeepAspectRatio, &image), Status::Failed);
        EXPECT_EQ(cache.thumbnail(huge, {80, 60}, Qt::KeepAspectRatio, &image), Status::Failed);
    }
    // Lets signals still queued arrive, so a repeated failure report would show in the counts.
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.count(), 2);
    EXPECT_EQ(ready.count(), 0);
    // A missing file fails on the very first ask, with no Loading before it.
    EXPECT_EQ(cache.thumbnail(m_folder.filePath("missing.png"), {80, 60}, Qt::KeepAspectRatio, &image), Status::Failed);

    // Mended: decoded again once looked at again.
    replace(broken, jpegBytes(redBlueHalves(160, 120)));
    // Without this step the remembered failure would still answer, although the file is now a
    // sound JPEG.
    m_now += LocalThumbnailCache::kRecheckInterval;
    EXPECT_EQ(fetch(cache, broken, {80, 60}, &image), Status::Ready);
    EXPECT_EQ(image.size(), QSize(80, 60));
}

TEST_F(LocalThumbnails, ManyRequestsAtOnceAllArrive)
{
    LocalThumbnailCache cache(1 << 22, 1);
    QSignalSpy ready(&cache, &LocalThumbnailCache::thumbnailReady);
    const QStringList paths = writePictures(QStringLiteral("many"), 40);
    QImage image;
    for (const QString& path : paths)
        EXPECT_EQ(cache.thumbnail(path, {32, 24}, Qt::KeepAspectRatio, &image), Status::Loading);
    for (const QString& path : paths)
        EXPECT_EQ(cache.thumbnail(path, {32, 24}, Qt::KeepAspectRatio, &image), Status::Loading) << "asked twice, decoded once";
    // Forty signals for eighty asks: the second round joined the requests already waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 40; }, 10000));
    const QStringList order = arrivedPaths(ready);
    // The first request starts at once; of those that waited, the newest goes first.
    QStringList expected{paths.first()};
    // Both rounds asked in the same order, so 39 is the newest whether the first or the repeated
    // ask counts.
    for (int i = 39; i >= 1; --i)
        expected.append(paths.at(i));
    EXPECT_EQ(order, expected);
}

TEST_F(LocalThumbnails, WithdrawnRequestsAreNotDecoded)
{
    LocalThumbnailCache cache(1 << 22, 1);
    QSignalSpy ready(&cache, &LocalThumbnailCache::thumbnailReady);
    const QStringList paths = writePictures(QStringLiteral("row"), 5);
    // Plain objects serve as the identity of whoever asks; withdraw is given the same pointer.
    QObject grid;
    QObject otherView;
    QImage image;
    // The first starts at once; the rest wait.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cache.thumbnail(paths[i], {32, 24}, Qt::KeepAspectRatio, &image, &grid), Status::Loading);
    // A second asker for the same picture and size. The request has to survive until both have
    // withdrawn.
    EXPECT_EQ(cache.thumbnail(paths[2], {32, 24}, Qt::KeepAspectRatio, &image, &otherView), Status::Loading);
    EXPECT_EQ(cache.thumbnail(paths[3], {32, 24}, Qt::KeepAspectRatio, &image), Status::Loading);
    EXPECT_EQ(cache.thumbnail(paths[4], {32, 24}, Qt::KeepAspectRatio, &image, &grid), Status::Loading);

    cache.withdraw(&grid);
    // Row 1 and row 4 were the grid's alone; row 2 the other view still wants, row 3 named no one.
    EXPECT_EQ(cache.pendingCount(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cache.pendingCount() == 0; }, 10000));
    // Row 0 had already started and runs to its end. Of the two left waiting, row 3 was asked
    // after row 2 and so comes first.
    EXPECT_EQ(arrivedPaths(ready), QStringList({paths[0], paths[3], paths[2]}));

    // Asked again when it comes back into view.
    EXPECT_EQ(cache.thumbnail(paths[1], {32, 24}, Qt::KeepAspectRatio, &image, &grid), Status::Loading);
    EXPECT_EQ(fetch(cache, paths[1], {32, 24}, &image), Status::Ready);
}
