// Pictures that Qt's readers decode: only the accepted formats, whatever plugins the machine has.
#include "core/images/accepted_pictures.h"
#include "core/images/image_decoding.h"
#include "core/images/tile_thumbnails.h"

#include "test_pictures.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::core::images;
using namespace kv::test;

namespace {

// A format that Qt has no writer for leaves the array empty; the table test asserts against that
// before it decodes.
QByteArray qtEncoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The columns below width / 2 are red and the rest blue: at width 64, columns 0 to 31 are red.
QImage redBlueImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixelColor(x, y, Qt::red);
    return image;
}

} // namespace

TEST(AcceptedPictures, OnlyAcceptedFormatsAreDecoded)
{
    const QImage halves = redBlueImage(64, 48);
    const auto saved = [](VipsBlob* blob) { return takeBlobBytes(blob); };
    const struct {
        const char* name;
        QByteArray bytes;
        bool decoded;
    } cases[] = {
        {"JPEG", jpegBytes(redBlueHalves(64, 48)), true},
        {"PNG", pngBytes(redBlueHalves(64, 48)), true},
        {"GIF", saved(redBlueHalves(64, 48).gifsave_buffer()), true},
        {"WebP", saved(redBlueHalves(64, 48).webpsave_buffer(vips::VImage::option()->set("lossless", true))), true},
        {"BMP", qtEncoded(halves, "BMP"), true},
        // Formats Qt's plugins read but the program does not accept.
        {"TIFF", qtEncoded(halves, "TIFF"), false},
        {"ICO", qtEncoded(halves.scaled(32, 32), "ICO"), false},
        {"SVG", svgBytes(64, 48), false},
        {"garbage", QByteArray(100, 'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty input would also fail to decode, so a refused format could pass without having
        // been tried.
        ASSERT_FALSE(c.bytes.isEmpty());
        const QImage image = decodeAcceptedPicture(c.bytes);
        EXPECT_EQ(!image.isNull(), c.decoded);
        if (c.decoded) {
            EXPECT_EQ(image.size(), QSize(64, 48));
            // Both points lie far from the colour edge at x = 32, and the limit of 200 leaves room
            // for JPEG's and other lossy rounding.
            EXPECT_GT(image.pixelColor(4, 24).red(), 200);
            EXPECT_GT(image.pixelColor(60, 24).blue(), 200);
        }
    }
}

TEST(AcceptedPictures, ABmpFileBecomesATileWithoutTheCache)
{
    QTemporaryDir folder;
    const QString bmp = folder.filePath(QStringLiteral("scan.bmp"));
    ASSERT_TRUE(writeBytes(bmp, qtEncoded(redBlueImage(400, 200), "BMP")));
    const QString tiff = folder.filePath(QStringLiteral("scan2.bmp"));
    // TIFF bytes under a .bmp name, so accepting a file by its extension would be noticed.
    ASSERT_TRUE(writeBytes(tiff, qtEncoded(redBlueImage(400, 200), "TIFF")));
    const SharedThumbnails shared(folder.filePath(QStringLiteral("thumbnails")));

    const QImage tile = tileThumbnail(bmp, QSize(100, 100), Qt::KeepAspectRatio, shared);
    // Fitting 400 x 200 into 100 x 100 with its ratio kept scales by a quarter, to 100 x 50. The
    // colour edge moves to x = 50, between the two points read below.
    EXPECT_EQ(tile.size(), QSize(100, 50));
    EXPECT_GT(tile.pixelColor(10, 25).red(), 200);
    EXPECT_GT(tile.pixelColor(90, 25).blue(), 200);
    // A refused picture is reported by an exception and not by an empty tile.
    EXPECT_THROW(tileThumbnail(tiff, QSize(100, 100), Qt::KeepAspectRatio, shared), UnknownImageFormat);
}
