/*
 * Writes small input pictures, sends their paths through AppFunctions::compressFiles and examines
 * the files that come back. The answer has one path per input, in the same order. A path that
 * differs from its input is a new JPEG copy under the temporary folder, while an unchanged path
 * means the file was not compressed. The tests therefore check that the path changed before they
 * open a copy, and otherwise compare it with the input.
 */
#include "core/images/upload_compression.h"
#include "core/utils/app_functions.h"
#include "core/utils/content_type.h"

#include "test_await.h"
#include "test_engine.h"
#include "test_pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using kv::core::AppFunctions;
using namespace kv::test;

namespace {

class CompressFiles : public ::testing::Test {
protected:
    void SetUp() override { TestEngine::shared(); }

    // Creates missing parent folders, so a test can pass a name such as a/photo.jpg.
    QString write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_inputs.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    }

    static QStringList compress(const QStringList& paths) { return await(AppFunctions::compressFiles(paths)); }

    static vips::VImage open(const QString& path)
    {
        return decodeBytes(readBytes(path));
    }

    static bool isUnderTemporaryFolder(const QString& path)
    {
        // Both sides are canonical, so a temporary folder reached through a symbolic link still
        // matches. The added slash keeps /tmp from matching /tmpother.
        return QFileInfo(path).canonicalFilePath().startsWith(QDir(QDir::tempPath()).canonicalPath() + "/");
    }

    QTemporaryDir m_inputs;
};

} // namespace

// Heights follow the width's scale: 4000 x 3000 gives 3000 * 1080 / 4000 = 810. The longest name
// is 251 + 4 = 255 characters, the usual Linux limit, so a copy's name has no room for an
// addition.
TEST_F(CompressFiles, PicturesBecomeJpegsAtMost1080WideUnderTheirOwnNames)
{
    struct Case {
        QString name;
        QByteArray bytes;
        QSize expected;
    };
    const Case cases[] = {
        {"landscape.jpg", jpegBytes(redBlueHalves(4000, 3000)), {1080, 810}},
        {"portrait.JPEG", jpegBytes(redBlueHalves(3000, 4000)), {1080, 1440}},
        {"small.png", pngBytes(redBlueHalves(800, 600)), {800, 600}},      // never enlarged
        {"edge.webp", pngBytes(redBlueHalves(1080, 7)), {1080, 7}},        // a PNG under a WebP name
        {"half.jpg", jpegBytes(redBlueHalves(2160, 1001)), {1080, 501}},   // 500.5 rounds up
        {QString(251, QChar('n')) + ".jpg", jpegBytes(redBlueHalves(1200, 800)), {1080, 720}}, // longest name
    };
    for (const Case& c : cases) {
        const QString input = write(c.name, c.bytes);
        const QStringList output = compress({input});
        ASSERT_EQ(output.size(), 1);
        ASSERT_NE(output[0], input) << c.name.toStdString();
        EXPECT_EQ(QFileInfo(output[0]).fileName(), c.name);
        EXPECT_TRUE(isUnderTemporaryFolder(output[0])) << output[0].toStdString();
        // small.png and edge.webp keep their names although the copies hold JPEG data, so the type
        // has to come from the content.
        EXPECT_EQ(kv::core::contentTypeOfFile(output[0]), "image/jpeg");
        const vips::VImage copy = open(output[0]);
        EXPECT_EQ(QSize(copy.width(), copy.height()), c.expected) << c.name.toStdString();
        // A quarter of the width lies well inside the red left half.
        EXPECT_TRUE(isRed(copy.getpoint(copy.width() / 4, copy.height() / 2))) << c.name.toStdString();
    }
}

// Orientation 6 asks for a quarter turn clockwise, so 4032 x 3024 becomes 3024 x 4032 and then
// 1080 x 1440. The red left half ends up on top.
TEST_F(CompressFiles, SidewaysPhotoComesOutUprightWithItsExifLessTheOrientation)
{
    const QString input = write("sideways.jpg", jpegBytes(withExif(redBlueHalves(4032, 3024), 6)));
    const QStringList output = compress({input});
    ASSERT_NE(output.value(0), input);
    const vips::VImage copy = open(output[0]);
    EXPECT_EQ(QSize(copy.width(), copy.height()), QSize(1080, 1440));
    EXPECT_TRUE(isRed(copy.getpoint(540, 100)));
    EXPECT_TRUE(isBlue(copy.getpoint(540, 1340)));
    // If the entry stayed, viewers would turn the upright picture a second time.
    EXPECT_FALSE(hasExifEntry(copy, "exif-ifd0-Orientation"));
    ASSERT_TRUE(hasExifEntry(copy, "exif-ifd0-Artist"));
    // libvips adds a description of the value's type after the text, so only the start can be
    // compared.
    EXPECT_TRUE(QString::fromUtf8(copy.get_string("exif-ifd0-Artist")).startsWith(kTestArtist));
}

TEST_F(CompressFiles, WhatCannotBeCompressedComesBackAsItself)
{
    const QString garbage = write("broken.jpg", "not a picture at all");
    // Forty bytes cover the PNG signature and header, 33 bytes, but not the pixel data, so the
    // size is readable and the picture is not.
    const QString truncated = write("cut.png", pngBytes(redBlueHalves(64, 64)).left(40));
    const QString gif = write("anim.gif", jpegBytes(redBlueHalves(2000, 100))); // not a type that is compressed
    const QString noExtension = write("README", jpegBytes(redBlueHalves(2000, 100)));
    // The header alone claims 400 million pixels.
    const QString tooLarge = write("huge.jpg", jpegClaimingSize(20000, 20000));
    const QString missing = m_inputs.filePath("gone.jpg");
    const QString good = write("good.jpg", jpegBytes(redBlueHalves(50, 40)));

    const QStringList inputs{garbage, truncated, gif, noExtension, tooLarge, missing, good};
    const QStringList output = compress(inputs);
    ASSERT_EQ(output.size(), inputs.size());
    // The loop stops before the last input, the one good picture.
    for (int i = 0; i + 1 < inputs.size(); ++i)
        EXPECT_EQ(output[i], inputs[i]);
    EXPECT_NE(output.last(), good) << "one bad file does not stop the others";
}

TEST_F(CompressFiles, InputsStayUntouched)
{
    const QString input = write("keep.jpg", jpegBytes(withExif(redBlueHalves(1500, 1000), 6)));
    const QByteArray before = readBytes(input);
    const QStringList first = compress({input});
    // The same path twice in one call is allowed too.
    const QStringList second = compress({input, input});
    EXPECT_EQ(readBytes(input), before);
    // Every call writes into a folder of its own.
    EXPECT_NE(QFileInfo(first[0]).absolutePath(), QFileInfo(second[0]).absolutePath());
    // A later call must not remove the copies of an earlier one, as their paths are still in the
    // caller's hands.
    EXPECT_TRUE(QFile::exists(first[0]));
}

TEST_F(CompressFiles, SameNamesFromTwoFoldersGetTheirOwnCopies)
{
    const QString a = write("a/photo.jpg", jpegBytes(redBlueHalves(1200, 800)));
    const QString b = write("b/photo.jpg", jpegBytes(redBlueHalves(1300, 900)));
    const QStringList output = compress({a, b, a});
    ASSERT_EQ(output.size(), 3);
    // The first file is passed twice, and even its two copies need separate paths.
    EXPECT_EQ(QSet<QString>(output.begin(), output.end()).size(), 3);
    for (const QString& path : output) {
        EXPECT_EQ(QFileInfo(path).fileName(), "photo.jpg");
        EXPECT_TRUE(isUnderTemporaryFolder(path));
    }
    EXPECT_EQ(open(output[0]).height(), 720);
    // 900 * 1080 / 1300 is 747.7, rounded to 748; the different heights also show that the answers
    // keep the input order.
    EXPECT_EQ(open(output[1]).height(), 748);
    EXPECT_EQ(open(output[2]).height(), 720);
}

TEST_F(CompressFiles, CopySizeRule)
{
    using kv::core::images::uploadCopySize;
    // Only the width is limited, so a height of 5000 stays.
    EXPECT_EQ(uploadCopySize({1080, 5000}), QSize(1080, 5000));
    EXPECT_EQ(uploadCopySize({1081, 1}), QSize(1080, 1));
    // 1080 / 5000 is 0.2, which would round to no rows at all.
    EXPECT_EQ(uploadCopySize({5000, 1}), QSize(1080, 1)); // at least one row
    EXPECT_EQ(uploadCopySize({1, 1}), QSize(1, 1));
}

TEST_F(CompressFiles, NoTemporaryFolderFailsTheWholeCall)
{
    const QByteArray saved = qgetenv("TMPDIR");
    // /dev/null is not a folder, so nothing can be created below it, whatever rights the test has.
    qputenv("TMPDIR", "/dev/null/no-folder-here");
    try {
        // The fixture's input folder was created before TMPDIR changed, so writing the picture
        // still works and only the compression can fail.
        compress({write("x.jpg", jpegBytes(redBlueHalves(10, 10)))});
        ADD_FAILURE() << "compression without a temporary folder answered";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Unable to get temporary directory");
    }
    // The environment belongs to the whole process, so later tests would otherwise fail to get a
    // temporary folder.
    qputenv("TMPDIR", saved);
}
