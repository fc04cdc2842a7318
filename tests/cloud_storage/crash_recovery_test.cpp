// A run that ends between moving an upload into place and recording it: the next open brings
// files and records back in line.
#include "object_store.h"
#include "storage_error.h"
#include "upload_job.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::file_storage;

namespace {

struct SimulatedCrash {};

class CrashRecovery : public ::testing::Test {
protected:
    QTemporaryDir root;
    std::unique_ptr<ObjectStore> store = std::make_unique<ObjectStore>(root.path());

    void put(const QString& path, const QByteArray& bytes, const QString& contentType = QStringLiteral("image/jpeg"))
    {
        UploadRequest request;
        request.bucket = QStringLiteral("bkt");
        request.path = path;
        request.data = bytes;
        request.contentType = contentType;
        const std::atomic<bool> cancel = false;
        StagedUpload staged = stageUpload(*store, request, cancel, [](qint64, qint64) {});
        commitUpload(*store, request, staged, cancel);
    }
    // The next commit stops where a crash between the rename and the record would.
    void putCutOff(const QString& path, const QByteArray& bytes)
    {
        store->setBeforeRecordHookForTesting([]() { throw SimulatedCrash(); });
        EXPECT_THROW(put(path, bytes, QStringLiteral("text/plain")), SimulatedCrash);
        store->setBeforeRecordHookForTesting({});
    }
    void reopen()
    {
        store.reset();
        store = std::make_unique<ObjectStore>(root.path());
    }
    QString file(const QString& path) const { return root.filePath(QStringLiteral("storage/bkt/") + path); }
};

TEST_F(CrashRecovery, AReplacedObjectGetsItsNewSizeBack)
{
    put(QStringLiteral("photo.jpg"), QByteArray(10, 'a'));
    const QString token = store->get(QStringLiteral("bkt"), QStringLiteral("photo.jpg")).token;
    putCutOff(QStringLiteral("photo.jpg"), QByteArray(25, 'b'));
    // Before the reopen the record still describes the replaced file.
    EXPECT_EQ(store->get(QStringLiteral("bkt"), QStringLiteral("photo.jpg")).metadata.size, 10);

    reopen();
    const StoredObject object = store->get(QStringLiteral("bkt"), QStringLiteral("photo.jpg"));
    EXPECT_EQ(object.metadata.size, 25);
    EXPECT_EQ(object.token, token);
    QFile bytes(file(QStringLiteral("photo.jpg")));
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytes.readAll(), QByteArray(25, 'b'));
}

TEST_F(CrashRecovery, ANewFileWithoutARecordIsRemoved)
{
    put(QStringLiteral("kept/a.jpg"), QByteArray(3, 'k'));
    putCutOff(QStringLiteral("new/deep/b.jpg"), QByteArray(7, 'n'));
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("new/deep/b.jpg"))));

    reopen();
    EXPECT_FALSE(store->find(QStringLiteral("bkt"), QStringLiteral("new/deep/b.jpg")).has_value());
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("new/deep/b.jpg"))));
    // Its emptied folders go too, so an object may take their names.
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("new"))));
    EXPECT_EQ(store->get(QStringLiteral("bkt"), QStringLiteral("kept/a.jpg")).metadata.size, 3);
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("kept/a.jpg"))));
    put(QStringLiteral("new"), QByteArray(1, 'x'));
}

TEST_F(CrashRecovery, FilesAreKeptWhenTheRecordsThemselvesAreGone)
{
    put(QStringLiteral("a.jpg"), QByteArray(3, 'a'));
    store.reset();
    for (const QString& name : QDir(root.path()).entryList({QStringLiteral("storage.sqlite*")}, QDir::Files))
        ASSERT_TRUE(QFile::remove(root.filePath(name)));
    store = std::make_unique<ObjectStore>(root.path());
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("a.jpg"))));
}

} // namespace
