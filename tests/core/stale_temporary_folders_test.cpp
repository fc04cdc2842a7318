// The sweep at start: the program's own temporary folders older than the process go, with what
// they hold; everything else in the temporary folder stays.
#include "core/utils/stale_temporary_folders.h"
#include "hostile_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

TEST(StaleTemporaryFoldersTest, TheProcessStartedBeforeNowAndAfterBoot)
{
    const QDateTime started = core::processStartTime();
    EXPECT_LE(started, QDateTime::currentDateTime());
    EXPECT_GT(started, QDateTime::currentDateTime().addDays(-1));
}

} // namespace
} // namespace kv::test
