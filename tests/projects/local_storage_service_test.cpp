#include "core/platform/standard_directories.h"
#include "core/services/local_storage_service.h"
#include "test_await.h"
#include "test_engine.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kv::test {
namespace {

using core::LocalStorageService;

class LocalStorageServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestEngine::shared(); }
    static QString projectsFolder()
    {
        return await(app::StandardDirectories::documentsDirectory()) + QStringLiteral("/kavisto/projects/");
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(LocalStorageServiceTest, RootPathCreatesTheFolderAndEndsWithSlash)
{
    const auto path = await(LocalStorageService::getLocalStorageRootPath(QStringLiteral("1700000000001")));
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, projectsFolder() + QStringLiteral("1700000000001/"));
    EXPECT_TRUE(QDir(*path).exists());
}

TEST_F(LocalStorageServiceTest, CreatingAnExistingFolderKeepsItsContents)
{
    ASSERT_TRUE(await(LocalStorageService::createProjectFolderStructure(QStringLiteral("1700000000002"))));
    const QString kept = projectsFolder() + QStringLiteral("1700000000002/raw.jpg");
    write(kept, "picture");
    EXPECT_TRUE(await(LocalStorageService::createProjectFolderStructure(QStringLiteral("1700000000002"))));
    EXPECT_EQ(read(kept), QByteArray("picture"));
}

TEST_F(LocalStorageServiceTest, ProjectIdsThatAreNotOnePlainSegmentAreRefused)
{
    for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../escape"),
                              QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("nul") + QChar(u'\0')}) {
        EXPECT_FALSE(await(LocalStorageService::createProjectFolderStructure(id))) << id.toStdString();
        EXPECT_FALSE(await(LocalStorageService::getLocalStorageRootPath(id)).has_value()) << id.toStdString();
    }
    EXPECT_FALSE(QDir(projectsFolder() + QStringLiteral("../escape")).exists());
}

TEST_F(LocalStorageServiceTest, CopyReplacesAnExistingFileAndNeedsTheFolder)
{
    const QString folder = *await(LocalStorageService::getLocalStorageRootPath(QStringLiteral("1700000000003")));
    const QString source = QDir::temp().filePath(QStringLiteral("kv-copy-source.jpg"));
    write(source, "new bytes");
    write(folder + QStringLiteral("photo.jpg"), "old");

    EXPECT_TRUE(await(LocalStorageService::writeFileToLocalFolder(source, folder + QStringLiteral("photo.jpg"))));
    EXPECT_EQ(read(folder + QStringLiteral("photo.jpg")), QByteArray("new bytes"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("photo.jpg")});

    EXPECT_FALSE(await(LocalStorageService::writeFileToLocalFolder(source, folder + QStringLiteral("missing/photo.jpg"))));
    EXPECT_FALSE(await(LocalStorageService::writeFileToLocalFolder(source + QStringLiteral(".gone"),
                                                                   folder + QStringLiteral("other.jpg"))));
}

} // namespace
} // namespace kv::test
