// A run that ends inside a commit, before or after moving an upload into place: the next open
// brings files and records back in line, and an object is either the old one or the new one, whole.
#include "object_store.h"
#include "storage_error.h"
#include "upload_job.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kv::file_storage;

namespace {

struct SimulatedCrash {};

class CrashRecovery : public ::testing::Test {
protected:
    QTemporaryDir root;
    std::unique_ptr<ObjectStore> store = std::make_unique<ObjectStore>(root.path());

    void put(const QString& path, const QByteArray& bytes, const QString& contentType = QStringLiteral("image/jpeg"),
             const QMap<QString, QString>& customMetadata = {})
    {
        UploadRequest request;
        request.bucket = QStringLiteral("bkt");
        request.path = path;
        request.data = bytes;
        request.contentType = contentType;
        request.customMetadata = customMetadata;
        const std::atomic<bool> cancel = false;
        StagedUpload staged = stageUpload(*store, request, cancel, [](qint64, qint64) {});
        commitUpload(*store, request, staged, cancel);
    }
    // The next commit stops where the end of the process after `step` would stop it.
    void putCutOff(ObjectStore::CommitStep step, const QString& path, const QByteArray& bytes)
    {
        store->setCommitHookForTesting([step](ObjectStore::CommitStep reached) {
            if (reached == step)
                throw SimulatedCrash();
        });
        EXPECT_THROW(put(path, bytes, QStringLiteral("text/plain"), {{QStringLiteral("v"), QStringLiteral("new")}}),
                     SimulatedCrash);
        store->setCommitHookForTesting({});
    }
    void reopen()
    {
        store.reset();
        store = std::make_unique<ObjectStore>(root.path());
    }
    QString file(const QString& path) const { return root.filePath(QStringLiteral("storage/bkt/") + path); }
};

struct CutOffCommit {
    const char* name;
    ObjectStore::CommitStep step;
    bool replaces;      // an object stood at the path before
    bool newIsServed;   // after the next open: the new object, else the old one (or none)
};

class CutOffCommits : public CrashRecovery, public ::testing::WithParamInterface<CutOffCommit> {};

TEST_P(CutOffCommits, LeaveTheOldObjectOrTheNewOneWhole)
{
    const CutOffCommit& cut = GetParam();
    const QString path = QStringLiteral("deep/photo.jpg");
    if (cut.replaces)
        put(path, QByteArray(10, 'a'), QStringLiteral("image/jpeg"), {{QStringLiteral("v"), QStringLiteral("old")}});
    const std::optional<StoredObject> before = store->find(QStringLiteral("bkt"), path);
    putCutOff(cut.step, path, QByteArray(25, 'b'));

    reopen();
    const std::optional<StoredObject> object = store->find(QStringLiteral("bkt"), path);
    QFile bytes(file(path));
    if (!cut.newIsServed && !cut.replaces) {
        EXPECT_FALSE(object.has_value());
        EXPECT_FALSE(bytes.exists());
    } else {
        ASSERT_TRUE(object.has_value());
        ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
        const QByteArray content = bytes.readAll();
        EXPECT_EQ(object->metadata.size, content.size());
        if (cut.newIsServed) {
            EXPECT_EQ(content, QByteArray(25, 'b'));
            EXPECT_EQ(object->metadata.contentType, QStringLiteral("text/plain"));
            EXPECT_EQ(object->metadata.customMetadata.value(QStringLiteral("v")), QStringLiteral("new"));
        } else {
            EXPECT_EQ(content, QByteArray(10, 'a'));
            EXPECT_EQ(object->metadata.contentType, QStringLiteral("image/jpeg"));
            EXPECT_EQ(object->metadata.customMetadata.value(QStringLiteral("v")), QStringLiteral("old"));
        }
        // A replacement keeps the object's download link.
        if (before)
            EXPECT_EQ(object->token, before->token);
    }
    EXPECT_TRUE(QDir(store->uploadsFolder()).isEmpty());

    // Nothing of the cut-off commit gets in the way of the next one.
    put(path, QByteArray(3, 'c'), QStringLiteral("image/png"));
    const StoredObject next = store->get(QStringLiteral("bkt"), path);
    EXPECT_EQ(next.metadata.size, 3);
    EXPECT_EQ(next.metadata.contentType, QStringLiteral("image/png"));
    reopen();
    EXPECT_EQ(store->get(QStringLiteral("bkt"), path).metadata.contentType, QStringLiteral("image/png"));
}

using Step = ObjectStore::CommitStep;
INSTANTIATE_TEST_SUITE_P(
    CrashRecovery, CutOffCommits,
    ::testing::Values(CutOffCommit{"ReplaceBeforeTheMove", Step::pendingRecorded, true, false},
                      CutOffCommit{"ReplaceAfterTheMove", Step::fileMoved, true, true},
                      CutOffCommit{"NewObjectBeforeTheMove", Step::pendingRecorded, false, false},
                      CutOffCommit{"NewObjectAfterTheMove", Step::fileMoved, false, true}),
    [](const ::testing::TestParamInfo<CutOffCommit>& info) { return std::string(info.param.name); });

// Metadata that lost its last writes (a power cut) leaves a file that no row names.
TEST_F(CrashRecovery, ANewFileWithoutARecordIsRemoved)
{
    put(QStringLiteral("kept/a.jpg"), QByteArray(3, 'k'));
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("new/deep"))));
    QFile orphan(file(QStringLiteral("new/deep/b.jpg")));
    ASSERT_TRUE(orphan.open(QIODevice::WriteOnly));
    orphan.write(QByteArray(7, 'n'));
    orphan.close();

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
