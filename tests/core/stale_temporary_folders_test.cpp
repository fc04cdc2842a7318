// The sweep at start: the program's own temporary folders whose run has ended go, with what
// they hold; a running instance's folders and everything else in the temporary folder stay.
#include "core/utils/stale_temporary_folders.h"
#include "core/utils/temporary_folders.h"
#include "hostile_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace kv::test {
namespace {

using namespace std::chrono_literals;

// Sets the folder's last change to `at`.
void touch(const QString& path, const QDateTime& at)
{
    const auto when = std::chrono::file_clock::from_sys(std::chrono::sys_time<std::chrono::milliseconds>(
        std::chrono::milliseconds(at.toMSecsSinceEpoch())));
    std::filesystem::last_write_time(QFile::encodeName(path).toStdString(), when);
}

TEST(StaleTemporaryFoldersTest, OnlyOurOwnFoldersOlderThanTheProcessGo)
{
    QTemporaryDir temporary;
    QTemporaryDir outside;
    ASSERT_TRUE(temporary.isValid() && outside.isValid());
    const QDateTime startedAt = QDateTime::currentDateTime().addSecs(-60);
    const QDateTime before = startedAt.addSecs(-3600);
    const QDateTime after = startedAt.addSecs(30);
    const QString kept = outside.filePath(QStringLiteral("kept.jpg"));
    ASSERT_TRUE(QFile(kept).open(QIODevice::WriteOnly));
    const QDir root(temporary.path());

    struct Case {
        QString name;
        QDateTime changed;
        bool removed;
    };
    const Case cases[] = {
        {QStringLiteral("kavisto-compressed-aB3dE9"), before, true},
        {QStringLiteral("kavisto-album-pdf-Xy12zz"), before, true},
        {QStringLiteral("kavisto-distribution-q1w2e3"), before, true},
        {QStringLiteral("kavisto-picked-000000"), before, true},
        {QStringLiteral("kavisto-distribution-newer"), after, false},
        // Of an instance whose lock file is gone: it ended, however new the folder.
        {QStringLiteral("kavisto-picked-abcdefghij12-Qx12Ab"), after, true},
        {QStringLiteral("kavisto-pdf-fonts-0123456789ab-aaaaaa"), after, true},
        {QStringLiteral("kavisto-test-aaaaaa"), before, false},
        {QStringLiteral("other-app-compressed-x"), before, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(root.mkpath(c.name + QStringLiteral("/inner")));
        ASSERT_TRUE(QFile(root.filePath(c.name + QStringLiteral("/inner/copy.jpg"))).open(QIODevice::WriteOnly));
        // A link inside is removed, never followed.
        ASSERT_FALSE(makeLink(root.filePath(c.name + QStringLiteral("/link.jpg")), kept).isEmpty());
        touch(root.filePath(c.name), c.changed);
    }
    // Under one of our names but no folder of ours: a link to a folder elsewhere, and a file.
    ASSERT_FALSE(makeLink(root.filePath(QStringLiteral("kavisto-compressed-link")), outside.path()).isEmpty());
    ASSERT_TRUE(QFile(root.filePath(QStringLiteral("kavisto-compressed-file"))).open(QIODevice::WriteOnly));
    touch(root.filePath(QStringLiteral("kavisto-compressed-file")), before);

    QStringList expected;
    for (const Case& c : cases) {
        if (c.removed)
            expected << root.filePath(c.name);
    }
    QStringList removed = core::sweepStaleTemporaryFolders(temporary.path(), startedAt);
    removed.sort();
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const Case& c : cases)
        EXPECT_EQ(root.exists(c.name), !c.removed) << c.name.toStdString();
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("kavisto-compressed-link"))).isSymLink());
    EXPECT_TRUE(root.exists(QStringLiteral("kavisto-compressed-file")));
    EXPECT_TRUE(QFile::exists(kept));
}

// Another instance of the program sharing the temporary folder: it holds one folder, made as the
// program makes them, until it ends.
class OtherInstance {
public:
    explicit OtherInstance(const QString& temporaryFolder)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kv_temporary_folder_holder"),
                        {temporaryFolder});
        if (m_process.waitForStarted() && m_process.waitForReadyRead(30000))
            m_folder = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    ~OtherInstance()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    const QString& folder() const { return m_folder; }
    // kill -9: nothing of its own clean-up runs.
    void killHard()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    // Its input ends and it returns, leaving its folder behind.
    void end()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished();
    }
    bool ended() const { return m_process.state() == QProcess::NotRunning; }

private:
    QProcess m_process;
    QString m_folder;
};

QString instanceLockOf(const QString& folder)
{
    const QString name = QFileInfo(folder).fileName();
    for (const QString& prefix : core::temporaryFolderPrefixes()) {
        if (const auto instance = core::instanceOfTemporaryFolder(name, prefix))
            return core::instanceLockPath(QFileInfo(folder).path(), *instance);
    }
    return {};
}

TEST(StaleTemporaryFoldersTest, ARunningInstancesFoldersStayAndThoseOfAnEndedOneGo)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    OtherInstance running(temporary.path());
    OtherInstance killed(temporary.path());
    ASSERT_FALSE(running.folder().isEmpty());
    ASSERT_FALSE(killed.folder().isEmpty());
    const QString own = core::makeTemporaryFolder(temporary.path(), core::TemporaryFolderKind::distribution);
    killed.killHard();
    ASSERT_TRUE(killed.ended());

    // Every folder is older than this start: only the locks tell the running from the ended.
    const QDateTime startedAt = QDateTime::currentDateTime().addSecs(3600);
    EXPECT_EQ(core::sweepStaleTemporaryFolders(temporary.path(), startedAt), QStringList{killed.folder()});
    EXPECT_FALSE(QFileInfo::exists(killed.folder()));
    EXPECT_FALSE(QFileInfo::exists(instanceLockOf(killed.folder())));
    EXPECT_TRUE(QFileInfo::exists(running.folder() + QStringLiteral("/compressed_DSC_0006.jpg")));
    EXPECT_TRUE(QFileInfo::exists(instanceLockOf(running.folder())));
    EXPECT_TRUE(QFileInfo(own).isDir());
    EXPECT_TRUE(QFileInfo::exists(instanceLockOf(own)));

    // Once that one has ended too, its folder goes at the next start.
    running.end();
    ASSERT_TRUE(running.ended());
    EXPECT_EQ(core::sweepStaleTemporaryFolders(temporary.path(), startedAt), QStringList{running.folder()});
    EXPECT_FALSE(QFileInfo::exists(instanceLockOf(running.folder())));
    EXPECT_TRUE(QFileInfo(own).isDir());
    QDir(own).removeRecursively();
}

TEST(StaleTemporaryFoldersTest, TheProcessStartedBeforeNowAndAfterBoot)
{
    const QDateTime started = core::processStartTime();
    EXPECT_LE(started, QDateTime::currentDateTime());
    EXPECT_GT(started, QDateTime::currentDateTime().addDays(-1));
}

} // namespace
} // namespace kv::test
