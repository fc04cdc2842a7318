/*
 * Runs the static calls of LocalStorageService against real folders on disk: making a project
 * folder, giving its root path, copying a file in or out, and narrowing folder permissions.
 * await() turns each asynchronous call into a plain result, so a test looks at the disk only after
 * the work has ended. The tests share one projects folder, and those that make a project folder
 * use a numeric id of their own to keep their files apart. Permissions are set and read with the
 * POSIX calls, because whole mode values are compared.
 */
#include "core/platform/standard_directories.h"
#include "core/services/local_storage_service.h"
#include "test_await.h"
#include "test_engine.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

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
        // The destructor closes the file and flushes it, so the bytes are on disk when the helper
        // returns. A failed assertion leaves only this helper; the calling test is marked failed
        // but goes on.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, so comparing with non-empty bytes also
        // proves that the file exists.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(LocalStorageServiceTest, RootPathCreatesTheFolderAndEndsWithSlash)
{
    const auto path = await(LocalStorageService::getLocalStorageRootPath(QStringLiteral("1700000000001")));
    ASSERT_TRUE(path.has_value());
    // The trailing slash is part of the contract: callers append a bare file name to this path.
    EXPECT_EQ(*path, projectsFolder() + QStringLiteral("1700000000001/"));
    EXPECT_TRUE(QDir(*path).exists());
}

TEST_F(LocalStorageServiceTest, CreatingAnExistingFolderKeepsItsContents)
{
    ASSERT_TRUE(await(LocalStorageService::createProjectFolderStructure(QStringLiteral("1700000000002"))));
    const QString kept = projectsFolder() + QStringLiteral("1700000000002/raw.jpg");
    // Both calls return true whether a folder was kept or made anew; only this file tells the two
    // apart.
    write(kept, "picture");
    EXPECT_TRUE(await(LocalStorageService::createProjectFolderStructure(QStringLiteral("1700000000002"))));
    EXPECT_EQ(read(kept), QByteArray("picture"));
}

TEST_F(LocalStorageServiceTest, ProjectIdsThatAreNotOnePlainSegmentAreRefused)
{
    // An empty id or "." would name the projects folder itself, ".." and "../escape" a place
    // outside it, and "a/b" a nested folder. The last id holds a zero character after "nul":
    // QString keeps it, while a C path would end there.
    for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../escape"),
                              QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("nul") + QChar(u'\0')}) {
        EXPECT_FALSE(await(LocalStorageService::createProjectFolderStructure(id))) << id.toStdString();
        EXPECT_FALSE(await(LocalStorageService::getLocalStorageRootPath(id)).has_value()) << id.toStdString();
    }
    // "../escape" would land beside the projects folder, so the refusal must come before anything
    // is created.
    EXPECT_FALSE(QDir(projectsFolder() + QStringLiteral("../escape")).exists());
}

TEST_F(LocalStorageServiceTest, CopyReplacesAnExistingFileAndNeedsTheFolder)
{
    // Asking for the root path also creates the folder, which is why files can be written into it
    // at once.
    const QString folder = *await(LocalStorageService::getLocalStorageRootPath(QStringLiteral("1700000000003")));
    const QString source = QDir::temp().filePath(QStringLiteral("kv-copy-source.jpg"));
    write(source, "new bytes");
    write(folder + QStringLiteral("photo.jpg"), "old");

    EXPECT_TRUE(await(LocalStorageService::writeFileToLocalFolder(source, folder + QStringLiteral("photo.jpg"))));
    EXPECT_EQ(read(folder + QStringLiteral("photo.jpg")), QByteArray("new bytes"));
    // Hidden files are listed too, so a leftover working file with a dot name would show up here.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("photo.jpg")});

    // The copy does not make parent folders: "missing" does not exist, so the call answers false.
    EXPECT_FALSE(await(LocalStorageService::writeFileToLocalFolder(source, folder + QStringLiteral("missing/photo.jpg"))));
    EXPECT_FALSE(await(LocalStorageService::writeFileToLocalFolder(source + QStringLiteral(".gone"),
                                                                   folder + QStringLiteral("other.jpg"))));
}

mode_t modeOf(const QString& path)
{
    struct stat status {};
    // The mask drops the file type bits: a regular file with 0100640 gives 0640. A failed stat
    // gives 0, which equals none of the modes expected below.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST_F(LocalStorageServiceTest, ProjectFoldersLeftOpenByAnOlderVersionAreTheOwnersAloneAfterTheStart)
{
    const QString projects = projectsFolder();
    const QString project = projects + QStringLiteral("1700000000004");
    const QString outside = QDir::home().filePath(QStringLiteral("shared-with-others"));
    ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/Wedding")));
    ASSERT_TRUE(QDir().mkpath(outside));
    write(project + QStringLiteral("/Wedding/a.jpg"), "picture");
    // A link in the projects folder is not a project folder of ours: what it names stays open.
    ASSERT_TRUE(QFile::link(outside, projects + QStringLiteral("linked")));
    // Set explicitly, since the modes mkpath() leaves depend on the umask. The ".." entry names
    // the folder above the projects folder, which must be narrowed as well.
    for (const QString& folder : {projects + QStringLiteral(".."), projects, project, outside})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);

    await(LocalStorageService::restrictProjectFolders());

    for (const QString& folder : {projects + QStringLiteral(".."), projects, project})
        EXPECT_EQ(modeOf(folder), mode_t(0700)) << QDir::cleanPath(folder).toStdString();
    // chmod follows links, so treating "linked" as a project folder would have turned this one to
    // 0700.
    EXPECT_EQ(modeOf(outside), mode_t(0755));
    // Out of others' reach through the folders above them; not walked.
    EXPECT_EQ(read(project + QStringLiteral("/Wedding/a.jpg")), QByteArray("picture"));
}

TEST_F(LocalStorageServiceTest, AnExportedCopyIsTheUsersToShareLikeAnyNewFile)
{
    const QString folder = *await(LocalStorageService::getLocalStorageRootPath(QStringLiteral("1700000000005")));
    const QString source = folder + QStringLiteral("photo.jpg");
    write(source, "picture");
    // The source is narrower than the expected result, so a copy that took over its permissions
    // would be noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0600), 0);
    const QString exported = QDir::home().filePath(QStringLiteral("export-1700000000005.jpg"));
    // The umask belongs to the whole process. It is put back before the first assertion, which
    // could leave the test early.
    const mode_t previous = ::umask(027);
    const bool copied = await(LocalStorageService::writeFileToLocalFolder(source, exported));
    ::umask(previous);
    ASSERT_TRUE(copied);
    // A new file asks for 0666, and 0666 without the bits of 027 is 0640.
    EXPECT_EQ(modeOf(exported), mode_t(0640));
}

} // namespace
} // namespace kv::test
