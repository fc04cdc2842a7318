/*
 * Checks how file names are made: a number placed before the last extension, the first free path
 * in a folder, and hidden temporary names. Numbered names have to stay within kMaxFileNameBytes,
 * counted in encoded bytes rather than characters, so a long stem is shortened to make room for
 * its number.
 */
#include "core/utils/file_names.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

using namespace kv::core;

TEST(FileNames, NumberedNamesTagTheStemAndStayWithinTheLimit)
{
    // 251 letters and .jpg make 255 bytes. The tag " (2)" takes 4 of them and leaves 247 letters;
    // " (100)" takes 6 and leaves 245.
    const QString longest = QString(251, QLatin1Char('a')) + QStringLiteral(".jpg");
    // Three bytes each in UTF-8: the stem gives up whole characters only.
    const QString wide = QString(83, QChar(0x4E00)) + QStringLiteral(".jpg");
    // Four bytes each: 62 of them and .jpg make 252, and a tag of 4 would bring 256, so one whole
    // character goes.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xB7").repeated(62) + QStringLiteral(".jpg");
    const struct {
        QString name;
        int number;
        QString expected;
    } cases[] = {
        {QStringLiteral("x.jpg"), 1, QStringLiteral("x.jpg")},
        {QStringLiteral("x.jpg"), 2, QStringLiteral("x (2).jpg")},
        {QStringLiteral("x.tar.gz"), 12, QStringLiteral("x.tar (12).gz")},
        {QStringLiteral("notes"), 3, QStringLiteral("notes (3)")},
        {QStringLiteral(".hidden"), 2, QStringLiteral(".hidden (2)")},
        {longest, 2, QString(247, QLatin1Char('a')) + QStringLiteral(" (2).jpg")},
        {longest, 100, QString(245, QLatin1Char('a')) + QStringLiteral(" (100).jpg")},
        {wide, 2, QString(82, QChar(0x4E00)) + QStringLiteral(" (2).jpg")},
        {emoji, 2, QString::fromUtf8("\xF0\x9F\x93\xB7").repeated(61) + QStringLiteral(" (2).jpg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " #" + std::to_string(c.number));
        const QString numbered = numberedFileName(c.name, c.number);
        EXPECT_EQ(numbered, c.expected);
        EXPECT_LE(QFile::encodeName(numbered).size(), kMaxFileNameBytes);
    }
}

TEST(FileNames, AFreePathSkipsEveryTakenOne)
{
    const QSet<QString> taken{QStringLiteral("/out/x.jpg"), QStringLiteral("/out/x (2).jpg")};
    const auto isTaken = [&taken](const QString& path) { return taken.contains(path); };
    // The plain name is tried first, then numbers from 2, so with both taken the answer is 3.
    EXPECT_EQ(freeFilePath(QStringLiteral("/out"), QStringLiteral("x.jpg"), isTaken), QStringLiteral("/out/x (3).jpg"));
    EXPECT_EQ(freeFilePath(QStringLiteral("/out"), QStringLiteral("y.jpg"), isTaken), QStringLiteral("/out/y.jpg"));
}

TEST(FileNames, TemporaryNamesAreShortHiddenAndDistinct)
{
    const QString first = temporaryFilePath(QStringLiteral("/out"));
    const QString second = temporaryFilePath(QStringLiteral("/out"));
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).path(), QStringLiteral("/out"));
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QLatin1Char('.')));
    EXPECT_LE(QFileInfo(first).fileName().size(), 32);
}
