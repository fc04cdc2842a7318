// A temporary copy is written whole, replaces a file of its name, and a write that fails says why
// and leaves no file behind.
#include "core/utils/temporary_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty. The contents compared below are not empty, so a
// missing file cannot pass for a written one.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(TemporaryCopy, IsWrittenWholeAndReplacesAFileOfItsName)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    const QByteArray first(300 * 1024, 'a');
    EXPECT_EQ(kv::core::writeTemporaryCopy(path, first), std::nullopt);
    EXPECT_EQ(contentOf(path), first);

    // Ten bytes over 307200: had the old file been overwritten in place without being cut, 307190
    // old bytes would still follow.
    const QByteArray shorter(10, 'b');
    EXPECT_EQ(kv::core::writeTemporaryCopy(path, shorter), std::nullopt);
    EXPECT_EQ(contentOf(path), shorter);
}

TEST(TemporaryCopy, AWriteThatFailsSaysWhyAndLeavesNoFile)
{
    QTemporaryDir folder;
    const QString intoMissingFolder = folder.filePath(QStringLiteral("gone/photo.jpg"));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("a folder")));
    const QString onAFolder = folder.filePath(QStringLiteral("a folder"));
    // Two ways to fail: the parent folder does not exist, and the path is itself a folder. That
    // folder may stay, as isFile is false for it.
    for (const QString& path : {intoMissingFolder, onAFolder}) {
        const std::optional<QString> error = kv::core::writeTemporaryCopy(path, QByteArray(100, 'a'));
        ASSERT_TRUE(error.has_value()) << path.toStdString();
        EXPECT_FALSE(error->isEmpty()) << path.toStdString();
        EXPECT_FALSE(QFileInfo(path).isFile()) << path.toStdString();
    }
}

} // namespace
