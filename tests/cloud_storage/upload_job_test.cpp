// The upload job and the object store on their own, where a cancel can be placed exactly.
#include "object_store.h"
#include "storage_error.h"
#include "upload_job.h"

#include "kavisto/channels/error_codes.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::file_storage;

namespace {

// Both steps of an upload in a row, as the plug-in runs them on their two threads.
kv::storage_wire::ObjectMetadata runUpload(ObjectStore& store, const UploadRequest& request,
                                           const std::atomic<bool>& cancel, const UploadProgress& progress)
{
    // The same cancel flag goes to both steps, so a flag raised during the last progress call
    // still has to end the upload in one of them.
    StagedUpload staged = stageUpload(store, request, cancel, progress);
    return commitUpload(store, request, staged, cancel);
}

class UploadJob : public ::testing::Test {
protected:
    // Declared before the store, which is built from its path; members are destroyed in reverse
    // order, so the folder outlives the store.
    QTemporaryDir root;
    ObjectStore store{root.path()};

    UploadRequest bytesRequest(const QString& path, qsizetype size) const
    {
        UploadRequest request;
        request.bucket = QStringLiteral("bkt");
        request.path = path;
        request.data = QByteArray(size, 'x');
        request.contentType = QStringLiteral("application/octet-stream");
        return request;
    }
    bool noTemporaryFiles() const
    {
        // Hidden files count as leftovers too, while "." and ".." are left out because they would
        // make every folder look filled.
        return QDir(store.uploadsFolder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

TEST_F(UploadJob, CancelInTheMiddleRemovesTheTemporaryFile)
{
    std::atomic<bool> cancel = false;
    std::vector<qint64> progress;
    try {
        runUpload(store, bytesRequest(QStringLiteral("a/b.bin"), 4 * kUploadChunkBytes), cancel,
                  [&](qint64 transferred, qint64) {
                      progress.push_back(transferred);
                      // Shows that a temporary file exists while the upload runs. Without this,
                      // the empty folder checked later could also mean that none was ever made.
                      EXPECT_FALSE(noTemporaryFiles());
                      cancel = true;
                  });
        FAIL() << "the canceled upload finished";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.code(), kv::error_code::canceled);
    }
    // Four chunks were requested and the flag went up in the first progress call, so one entry
    // proves that the job stopped before reporting a second chunk.
    EXPECT_EQ(progress, (std::vector<qint64>{kUploadChunkBytes}));
    EXPECT_TRUE(noTemporaryFiles());
    EXPECT_FALSE(store.find(QStringLiteral("bkt"), QStringLiteral("a/b.bin")).has_value());
    // The lookup and the disk are checked separately, so a file left without a record would show
    // as well.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("storage/bkt/a/b.bin"))));
}

TEST_F(UploadJob, CancelAfterTheLastChunkStillLeavesNothing)
{
    std::atomic<bool> cancel = false;
    const qint64 size = 2 * kUploadChunkBytes;
    EXPECT_THROW(runUpload(store, bytesRequest(QStringLiteral("c.bin"), size), cancel,
                           [&](qint64 transferred, qint64) {
                               // The first call reports one chunk and leaves the flag alone. The
                               // second reports the full size, so the cancel falls after the last
                               // byte was counted but before the object is in place.
                               if (transferred == size)
                                   cancel = true;
                           }),
                 StorageError);
    EXPECT_TRUE(noTemporaryFiles());
    EXPECT_FALSE(store.find(QStringLiteral("bkt"), QStringLiteral("c.bin")).has_value());
}

TEST_F(UploadJob, ProgressCoversEveryChunkAndTheObjectLandsInPlace)
{
    std::atomic<bool> cancel = false;
    std::vector<qint64> progress;
    // The 7 extra bytes make a short last chunk: progress must read one chunk, two chunks, then
    // two chunks plus 7, never a rounded-up third chunk.
    const qint64 size = 2 * kUploadChunkBytes + 7;
    const auto metadata = runUpload(store, bytesRequest(QStringLiteral("d/e.bin"), size), cancel,
                                    [&](qint64 transferred, qint64 total) {
                                        EXPECT_EQ(total, size);
                                        progress.push_back(transferred);
                                    });
    EXPECT_EQ(progress, (std::vector<qint64>{kUploadChunkBytes, 2 * kUploadChunkBytes, size}));
    EXPECT_EQ(metadata.size, size);
    EXPECT_EQ(QFileInfo(root.filePath(QStringLiteral("storage/bkt/d/e.bin"))).size(), size);
    EXPECT_TRUE(noTemporaryFiles());
}

TEST_F(UploadJob, ALinkInsideTheBucketCannotLeadWritesOutside)
{
    QTemporaryDir outside;
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("storage/bkt"))));
    // Followed blindly, the object path "link/x.bin" would end up as x.bin in the outside folder,
    // although its text holds no "..".
    ASSERT_TRUE(QFile::link(outside.path(), root.filePath(QStringLiteral("storage/bkt/link"))));
    std::atomic<bool> cancel = false;
    try {
        runUpload(store, bytesRequest(QStringLiteral("link/x.bin"), 10), cancel, [](qint64, qint64) {});
        FAIL() << "the write followed the link";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.code(), kv::error_code::invalidArgument);
    }
    // The error code alone would not show whether something was written before the refusal.
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    EXPECT_TRUE(noTemporaryFiles());
}

TEST_F(UploadJob, LeftoversOfAnEarlierRunAreClearedOnOpen)
{
    QFile leftover(store.newTemporaryPath());
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    // A second store on the same root stands for the next run. Only its constructor has run before
    // the check, so the clearing has to happen there.
    ObjectStore reopened(root.path());
    EXPECT_TRUE(QDir(reopened.uploadsFolder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

} // namespace
