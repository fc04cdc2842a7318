/*
 * Drives uploads end to end through storage references: putData or putFile starts a task, awaiting
 * its result waits for the end, and the metadata, the download URL or the file on disk then show
 * what was stored. collectUntilEnd records the snapshots on the way for tests that look at
 * progress or at a failure. Tests of canceled and failed uploads also check that the uploads
 * folder is empty, since an error alone does not prove that the temporary file was removed.
 */
#include "storage_fixture.h"

#include "kavisto/channels/error_codes.h"

#include <QDir>
#include <QFileInfo>

using namespace kv;
using namespace kv::cloud;

namespace kv::test {
namespace {

using Uploads = StorageTest;

// Returns the snapshots of a task up to its end, whether it succeeds or fails. The subscription is
// made before the wait so that snapshots sent meanwhile are caught. The context is declared after
// the vector and so destroyed before it, which keeps the callback's reference valid for as long as
// the context lives.
std::vector<TaskSnapshot> collectUntilEnd(const UploadTask& task)
{
    std::vector<TaskSnapshot> seen;
    QObject context;
    task.onSnapshot(&context, [&seen](const TaskSnapshot& s) { seen.push_back(s); });
    try {
        // A failed or canceled upload throws here. The exception is dropped because callers judge
        // the outcome by the last snapshot.
        await(task.result());
    } catch (const StorageException&) {
    }
    return seen;
}

TEST_F(Uploads, FileUploadKeepsBytesContentTypeAndCustomMetadata)
{
    const QByteArray bytes = patternBytes(70000);
    const QString local = writeLocalFile(QStringLiteral("page.png"), bytes);
    const StorageReference ref = folder().child(QStringLiteral("pages/page_1"));

    // The object name "page_1" has no extension, so it cannot supply image/png by itself.
    SettableMetadata metadata;
    metadata.contentType = QStringLiteral("image/png");
    // Custom values are the caller's own strings and must come back unchanged; the "fileSize"
    // entry is separate from the size the store reports.
    metadata.customMetadata = {{QStringLiteral("originalName"), QStringLiteral("page.png")},
                               {QStringLiteral("fileSize"), QStringLiteral("70000")}};
    const TaskSnapshot done = await(ref.putFile(local, metadata).result());
    EXPECT_EQ(done.state, TaskState::success);
    EXPECT_EQ(done.bytesTransferred, 70000);
    EXPECT_EQ(done.totalBytes, 70000);
    EXPECT_EQ(done.ref, ref);

    const FullMetadata stored = await(ref.getMetadata());
    EXPECT_EQ(stored.fullPath, ref.fullPath());
    EXPECT_EQ(stored.name, QStringLiteral("page_1"));
    EXPECT_EQ(stored.size, 70000);
    EXPECT_EQ(stored.contentType, QStringLiteral("image/png"));
    EXPECT_EQ(stored.customMetadata, metadata.customMetadata);
    EXPECT_TRUE(stored.timeCreated.isValid());

    // Reading the object's file directly shows that it holds the plain bytes, with no header or
    // encoding around them.
    QFile file(objectFile(ref.fullPath()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    // The local file is only read.
    EXPECT_TRUE(QFileInfo::exists(local));
}

TEST_F(Uploads, BytesUploadWithoutContentTypeTakesOneFromTheName)
{
    // The upper-case extension checks that case does not matter, and the name without an extension
    // falls back to the generic binary type.
    const struct {
        const char* name;
        const char* type;
    } cases[] = {{"a.jpg", "image/jpeg"}, {"b.PNG", "image/png"}, {"photo_1_thumb", "application/octet-stream"}};
    for (const auto& c : cases) {
        const StorageReference ref = folder().child(QString::fromUtf8(c.name));
        await(ref.putData(QByteArrayLiteral("0123456789")).result());
        const FullMetadata stored = await(ref.getMetadata());
        EXPECT_EQ(stored.contentType, QString::fromUtf8(c.type)) << c.name;
        EXPECT_EQ(stored.size, 10);
        EXPECT_TRUE(stored.customMetadata.isEmpty());
    }
}

TEST_F(Uploads, SnapshotsRiseInChunksAndEndInSuccess)
{
    const qint64 size = 5 * 256 * 1024 + 1234;
    const UploadTask task = folder().child(QStringLiteral("big.bin")).putData(patternBytes(size));
    const std::vector<TaskSnapshot> seen = collectUntilEnd(task);

    // Only a lower bound, as the exact number of snapshots is not part of the promise. Stopping
    // here also protects the back() calls below from an empty list.
    ASSERT_GE(seen.size(), 3u);
    // Starts below zero so that a first snapshot with 0 bytes passes the comparison.
    qint64 last = -1;
    // Leaves out the last snapshot, which is the success one. Writing i + 1 < size() avoids the
    // unsigned wrap that size() - 1 would have on an empty list.
    for (size_t i = 0; i + 1 < seen.size(); ++i) {
        EXPECT_EQ(seen[i].state, TaskState::running) << i;
        EXPECT_GE(seen[i].bytesTransferred, last) << i;
        EXPECT_EQ(seen[i].totalBytes, size);
        last = seen[i].bytesTransferred;
    }
    // At least one running snapshot has to report real progress, not just 0 bytes followed by
    // success.
    EXPECT_GT(last, 0);
    EXPECT_EQ(seen.back().state, TaskState::success);
    EXPECT_EQ(seen.back().bytesTransferred, size);
    EXPECT_TRUE(seen.back().metadata.has_value());
    EXPECT_EQ(task.snapshot().state, TaskState::success);
    EXPECT_TRUE(task.isFinished());
    // A late subscriber still gets the final snapshot.
    TaskSnapshot late;
    QObject context;
    task.onSnapshot(&context, [&late](const TaskSnapshot& s) { late = s; });
    // One turn of the event loop lets a queued delivery arrive before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(late.state, TaskState::success);
}

TEST_F(Uploads, CancelLeavesNoObjectAndNoTemporaryFile)
{
    // 64 MiB keeps the upload busy long enough for the cancel to reach it while it is still
    // running.
    const QString local = writeLocalFile(QStringLiteral("huge.raw"), patternBytes(64 * 1024 * 1024));
    const StorageReference ref = folder().child(QStringLiteral("huge.raw"));
    const UploadTask task = ref.putFile(local);
    EXPECT_TRUE(await(task.cancel()));

    EXPECT_EQ(task.snapshot().state, TaskState::canceled);
    EXPECT_LT(task.snapshot().bytesTransferred, 64 * 1024 * 1024);
    try {
        // The task keeps its outcome, so a result first awaited after the cancel still throws.
        await(task.result());
        FAIL() << "a canceled upload reported success";
    } catch (const StorageException& e) {
        EXPECT_EQ(e.code(), error_code::canceled);
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("[file_storage/canceled] ")));
    }
    EXPECT_EQ(errorCode(ref.getMetadata()), error_code::objectNotFound);
    EXPECT_FALSE(QFileInfo::exists(objectFile(ref.fullPath())));
    EXPECT_TRUE(QDir(uploadsFolder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // Nothing more to cancel.
    EXPECT_FALSE(await(task.cancel()));
}

TEST_F(Uploads, UnreadableLocalFileEndsInErrorWithoutLeftovers)
{
    const StorageReference ref = folder().child(QStringLiteral("missing.jpg"));
    // This name is never written to the local folder, so opening the source fails.
    const UploadTask task = ref.putFile(local.filePath(QStringLiteral("does-not-exist.jpg")));
    const std::vector<TaskSnapshot> seen = collectUntilEnd(task);
    ASSERT_FALSE(seen.empty());
    // The failure has to reach snapshot listeners as well as those who await the result.
    EXPECT_EQ(seen.back().state, TaskState::error);
    EXPECT_EQ(errorCode(task.result()), error_code::unknown);
    EXPECT_EQ(errorCode(ref.getMetadata()), error_code::objectNotFound);
    EXPECT_TRUE(QDir(uploadsFolder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(Uploads, BadObjectPathsAreRefusedBeforeAnythingIsWritten)
{
    for (const char* path : {"a/../../escape.txt", "..", "a\\b"}) {
        const StorageReference ref = storage.ref(QString::fromUtf8(path));
        // Making the reference and calling putData do not throw for a bad path; the refusal
        // arrives through the task's result.
        EXPECT_EQ(errorCode(ref.putData(QByteArrayLiteral("x")).result()), error_code::invalidArgument) << path;
    }
    // From the bucket's folder, "a/.." leads back to the bucket and the next ".." to "storage", so
    // this is where the first path would have landed.
    EXPECT_FALSE(QFileInfo::exists(dataRoot() + QStringLiteral("/storage/escape.txt")));
    EXPECT_EQ(errorCode(storage.ref().putData(QByteArrayLiteral("x")).result()), error_code::invalidArgument);
}

TEST_F(Uploads, PathSegmentsLongerThanAFileNameAreInvalid)
{
    // 255 bytes of UTF-8 fit one file name; one more does not.
    const QString fits = QString(127, QChar(0x00e9)) + QLatin1Char('x');
    // The letter takes two bytes in UTF-8: 127 of them plus "x" make 255 bytes, 128 make 256.
    // Counting characters instead of bytes would let this name through.
    const QString tooLong = QString(128, QChar(0x00e9));
    ASSERT_EQ(fits.toUtf8().size(), 255);
    ASSERT_EQ(tooLong.toUtf8().size(), 256);

    await(folder().child(fits).putData(QByteArrayLiteral("x")).result());
    EXPECT_TRUE(QFileInfo::exists(objectFile(folder().child(fits).fullPath())));
    // The long segment is tried as the object's own name, as a folder above it, and in plain
    // ASCII.
    for (const QString& path : {tooLong, tooLong + QStringLiteral("/a.jpg"), QString(1000, QLatin1Char('x'))}) {
        const StorageReference ref = folder().child(path);
        EXPECT_EQ(errorCode(ref.putData(QByteArrayLiteral("x")).result()), error_code::invalidArgument);
        // Reading checks the path too: the answer is an invalid argument, not a missing object.
        EXPECT_EQ(errorCode(ref.getMetadata()), error_code::invalidArgument);
    }
    EXPECT_TRUE(QDir(uploadsFolder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(Uploads, ReplacingAnObjectKeepsItsDownloadUrl)
{
    const StorageReference ref = folder().child(QStringLiteral("photo_1"));
    await(ref.putData(QByteArrayLiteral("first")).result());
    const QString url = await(ref.getDownloadURL());
    await(ref.putData(QByteArrayLiteral("second version")).result());
    EXPECT_EQ(await(ref.getDownloadURL()), url);
    // "second version" has 14 bytes and "first" has 5, so the content was really replaced behind
    // the unchanged URL.
    EXPECT_EQ(await(ref.getMetadata()).size, 14);
}

} // namespace
} // namespace kv::test
