// The stores' folders and files are readable by the user alone, whatever the umask, and what an
// older run left readable by others is narrowed at start.
#include "core/cloud/cloud_app.h"
#include "core/cloud/firestore.h"
#include "core/cloud/storage.h"
#include "core/cloud/value_fields.h"
#include "core/platform/key_value_store.h"
#include "kavisto/plugins/cloud_core_state.h"
#include "kavisto/plugins/key_value_store.h"
#include "test_await.h"
#include "test_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kv::test {
namespace {

// The usual umask, under which files are created readable by everyone.
class UsualUmask {
public:
    UsualUmask() : m_previous(::umask(022)) {}
    ~UsualUmask() { ::umask(m_previous); }
    UsualUmask(const UsualUmask&) = delete;
    UsualUmask& operator=(const UsualUmask&) = delete;

private:
    mode_t m_previous;
};

std::string modeOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return "missing";
    return QString::number(status.st_mode & 07777, 8).toStdString();
}

// A file as an older run left it: it and its folders readable by everyone.
void writeOpenFile(const QString& path, const QByteArray& bytes, const QString& ownFolder)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    for (QString folder = QFileInfo(path).path(); folder.startsWith(ownFolder); folder = QFileInfo(folder).path())
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
}

TEST(PrivateModes, StoreFoldersAndFilesAreTheOwnersAlone)
{
    if (cloud::CloudApp::isInitialized())
        GTEST_SKIP() << "needs a process whose cloud app has not started yet (ctest runs each test alone)";
    const UsualUmask umask;
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/kavisto";
    const QString root = cloud::CloudCoreState::dataRootFor(cloud::CloudOptions::fromDeploymentSettings().projectId);
    const QString settings = plugins::keyValueStoreFilePath();

    // What an older run left, readable by everyone.
    writeOpenFile(root + "/documents.sqlite", {}, dataFolder);
    writeOpenFile(settings, R"({"kept": "yes"})", QFileInfo(settings).path());

    // A start: the plug-ins registered, then the cloud app.
    TestEngine engine;
    await(cloud::CloudApp::initializeApp(cloud::CloudOptions::fromDeploymentSettings()));
    EXPECT_EQ(modeOf(QFileInfo(settings).path()), "700") << "narrowed at start, before any write";
    EXPECT_EQ(modeOf(settings), "600") << "narrowed at start, before any write";
    await(cloud::Firestore::instance().collection("modes").doc("d").set(cloud::makeFields({{"password", "hash"}})));
    await(cloud::Storage::instance().ref("modes/object.bin").putData("bytes").result());
    await(app::KeyValueStore::setString("stored_user", "{}"));
    EXPECT_EQ(await(app::KeyValueStore::getString("kept")), QString("yes"));

    const std::pair<QString, const char*> expected[] = {
        {dataFolder, "700"},
        {dataFolder + "/cloud", "700"},
        {root, "700"},
        {cloud::CloudCoreState::lockFileFor(cloud::CloudOptions::fromDeploymentSettings().projectId), "600"},
        {root + "/documents.sqlite", "600"},
        {root + "/documents.sqlite-wal", "600"},
        {root + "/documents.sqlite-shm", "600"},
        {root + "/storage.sqlite", "600"},
        {root + "/storage.sqlite-wal", "600"},
        {root + "/storage.sqlite-shm", "600"},
        {root + "/storage", "700"},
        {root + "/storage-uploads", "700"},
        {QFileInfo(settings).path(), "700"},
        {settings, "600"},
    };
    for (const auto& [path, mode] : expected)
        EXPECT_EQ(modeOf(path), mode) << path.toStdString();
}

} // namespace
} // namespace kv::test
