/*
 * Exercises the steps between a picture file and finished JPEG bytes: reading the header, decoding
 * upright to a requested size, and encoding. Most tests write generated pictures into the
 * fixture's folder, read an ImageHeader from the path and hand that header to decodeUpright, which
 * returns a libvips image. Encoded results are decoded again, so the checks see what a reader of
 * the JPEG would see. The two-coloured halves make a wrong rotation visible, while size and
 * exception checks cover limits and unreadable input.
 */
#include "core/images/image_decoding.h"
#include "core/images/jpeg_encoding.h"
#include "core/utils/content_type.h"

#include "test_pictures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::core::images;
using namespace kv::test;

namespace {

class ImagePrimitives : public PictureFolderTest {};

} // namespace

TEST_F(ImagePrimitives, HeaderGivesTheUprightSizeForEveryOrientation)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const QString path = write(QStringLiteral("o%1.jpg").arg(orientation), jpegBytes(withExif(redBlueHalves(40, 20), orientation)));
        const ImageHeader header = readImageHeader(path);
        EXPECT_EQ(header.storedSize, QSize(40, 20));
        EXPECT_EQ(header.orientation, orientation);
        EXPECT_TRUE(header.loader.startsWith("jpegload")) << header.loader.toStdString(); // shrinks on load
        // EXIF orientations 5 to 8 swap the axes, so a stored 40 × 20 becomes 20 × 40 upright; 1
        // to 4 only mirror or turn by 180 degrees and keep the size.
        EXPECT_EQ(header.uprightSize(), orientation >= 5 ? QSize(20, 40) : QSize(40, 20)) << orientation;
    }
}

TEST_F(ImagePrimitives, DecodingTurnsThePictureUprightAndDropsOnlyTheOrientation)
{
    // Stored sideways: orientation 6 shows the stored left (red) half at the top.
    const QString path = write("sideways.jpg", jpegBytes(withExif(redBlueHalves(400, 200), 6)));
    const ImageHeader header = readImageHeader(path);
    const vips::VImage image = decodeUpright(header, header.uprightSize(), VIPS_KERNEL_CUBIC);
    EXPECT_EQ(image.width(), 200);
    EXPECT_EQ(image.height(), 400);
    // The colour boundary lies at row 200 of 400. Rows 20 and 380 are far from it, so blending by
    // the resize kernel or JPEG loss at the edge cannot affect the answer.
    EXPECT_TRUE(isRed(image.getpoint(100, 20)));
    EXPECT_TRUE(isBlue(image.getpoint(100, 380)));

    // Goes through real JPEG bytes, because metadata on the image in memory does not prove what
    // the encoder writes.
    const vips::VImage reread = decodeBytes(encodeJpeg(image, 80));
    EXPECT_FALSE(hasExifEntry(reread, "exif-ifd0-Orientation"));
    // libvips keeps the orientation both as an EXIF entry and as a field of its own. Either one
    // left behind could make a viewer turn the upright picture a second time.
    EXPECT_FALSE(hasExifEntry(reread, VIPS_META_ORIENTATION));
    ASSERT_TRUE(hasExifEntry(reread, "exif-ifd0-Artist"));
    // libvips appends type and length details to EXIF text, so only the start of the value is
    // compared.
    EXPECT_TRUE(QString::fromUtf8(reread.get_string("exif-ifd0-Artist")).startsWith(kTestArtist));
}

TEST_F(ImagePrimitives, DecodingGivesExactlyTheAskedSize)
{
    struct Case {
        QSize stored;
        int orientation;
        QSize asked;
    };
    // Sizes that shrinking while loading reaches exactly, falls between, and stops short of.
    const Case cases[] = {
        {{4000, 3000}, 1, {1000, 750}},
        {{4000, 3000}, 1, {1080, 810}},
        {{4001, 2999}, 1, {999, 749}},
        {{4032, 3024}, 6, {1080, 1440}},
        {{4000, 3000}, 1, {4000, 3000}},
        {{300, 200}, 1, {7, 5}},
        {{300, 200}, 8, {400, 600}}, // enlarging when asked
    };
    for (const Case& c : cases) {
        const QString path = write("sized.jpg", jpegBytes(withExif(redBlueHalves(c.stored.width(), c.stored.height()), c.orientation)));
        // The size asked for is in upright coordinates: stored 4032 × 3024 with orientation 6 is
        // 3024 × 4032 upright, hence 1080 × 1440 in the table.
        const vips::VImage image = decodeUpright(readImageHeader(path), c.asked, VIPS_KERNEL_CUBIC);
        EXPECT_EQ(QSize(image.width(), image.height()), c.asked) << c.stored.width() << "x" << c.stored.height();
    }
}

TEST_F(ImagePrimitives, PicturesOverTheirPixelBoundAreRefusedByTheirHeader)
{
    // 16000 × 15625 is the bound itself.
    EXPECT_EQ(readImageHeader(write("bound.jpg", jpegClaimingSize(16000, 15625))).storedSize, QSize(16000, 15625));
    // One more row takes the count from 250,000,000 to 250,016,000 pixels, the smallest step over
    // the bound at this width.
    EXPECT_THROW(readImageHeader(write("over.jpg", jpegClaimingSize(16000, 15626))), UndecodableImage);
    // 65000 × 65000 is 4,225,000,000, more than a signed 32-bit integer holds, so the pixel count
    // must be worked out in a wider type to be refused reliably.
    EXPECT_THROW(readImageHeader(write("huge.jpg", jpegClaimingSize(65000, 65000))), UndecodableImage);
}

TEST_F(ImagePrimitives, FilesThatAreNoPicturesAreToldApart)
{
    EXPECT_THROW(readImageHeader(write("text.jpg", "just some words, not a picture")), UnknownImageFormat);
    EXPECT_THROW(readImageHeader(write("empty.png", QByteArray())), UnknownImageFormat);
    // EXPECT_THROW for UndecodableImage would also accept a class derived from it. Catching
    // UnknownImageFormat first makes that more specific answer a failure, and the empty second
    // handler is the expected way out.
    try {
        readImageHeader(m_folder.filePath("missing.jpg"));
        ADD_FAILURE() << "a missing file has no header";
    } catch (const UnknownImageFormat&) {
        ADD_FAILURE() << "a missing file is not a format question";
    } catch (const UndecodableImage&) {
    }
    // A name ending in "]" is a name, not libvips options.
    EXPECT_EQ(readImageHeader(write("photo[1]", jpegBytes(redBlueHalves(8, 6)))).storedSize, QSize(8, 6));
}

TEST_F(ImagePrimitives, JpegEncodingDropsAlphaAndMakesEightBitColour)
{
    const vips::VImage rgba = redBlueHalves(20, 10).bandjoin(128);
    const vips::VImage deep = redBlueHalves(20, 10).colourspace(VIPS_INTERPRETATION_RGB16);
    // Makes a constant two-band image, grey 90 with alpha 255. The interpretation is set so that
    // the second band counts as alpha on a grey picture, which should leave one band in the JPEG.
    const vips::VImage greyAlpha = vips::VImage::black(20, 10).new_from_image({90, 255}).copy(
        vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
    struct Case {
        const char* name;
        vips::VImage image;
        int bands;
    };
    for (const Case& c : {Case{"rgba", rgba, 3}, Case{"16-bit", deep, 3}, Case{"grey+alpha", greyAlpha, 1}}) {
        const QByteArray jpeg = encodeJpeg(c.image, 90);
        EXPECT_EQ(kv::core::contentTypeOf(jpeg), "image/jpeg") << c.name;
        const vips::VImage decoded = decodeBytes(jpeg);
        EXPECT_EQ(decoded.bands(), c.bands) << c.name;
        EXPECT_EQ(decoded.format(), VIPS_FORMAT_UCHAR) << c.name;
        // The grey picture has a single band and no colour to test.
        if (c.bands == 3)
            EXPECT_TRUE(isRed(decoded.getpoint(2, 5))) << c.name;
    }
}

TEST_F(ImagePrimitives, LowerJpegQualityGivesFewerBytes)
{
    // Noise has detail at every frequency, so coarser quantization removes many coefficients. A
    // flat picture would compress to little at either quality and show no clear difference.
    const vips::VImage noise = vips::VImage::gaussnoise(300, 200).cast(VIPS_FORMAT_UCHAR).copy(
        vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
    EXPECT_LT(encodeJpeg(noise, 30).size() * 2, encodeJpeg(noise, 95).size());
}

TEST_F(ImagePrimitives, HeaderTellsWhatAProgressiveJpegHoldsWhileItDecodes)
{
    // Two bytes for each sample of each plane; chroma planes of 4:2:0 have a quarter of the samples.
    struct Case {
        const char* name;
        bool progressive;
        VipsForeignSubsample subsample;
        bool grey;
        qint64 bytes;
    };
    // The picture has 76,800 pixels. At 4:4:4 that is 3 planes × 2 bytes, 460,800; at 4:2:0 it is
    // 76,800 + 2 × 19,200 samples, or 230,400 bytes. Both sides are multiples of 16, so no padding
    // blocks enter the sums. A baseline JPEG can be decoded row by row and must report 0.
    const Case cases[] = {
        {"progressive 4:4:4", true, VIPS_FOREIGN_SUBSAMPLE_OFF, false, 320 * 240 * 3 * 2},
        {"progressive 4:2:0", true, VIPS_FOREIGN_SUBSAMPLE_ON, false, 320 * 240 * 3},
        {"progressive grey", true, VIPS_FOREIGN_SUBSAMPLE_AUTO, true, 320 * 240 * 2},
        {"baseline 4:4:4", false, VIPS_FOREIGN_SUBSAMPLE_OFF, false, 0},
    };
    for (const Case& c : cases) {
        vips::VImage image = redBlueHalves(320, 240);
        if (c.grey)
            image = image.colourspace(VIPS_INTERPRETATION_B_W);
        void* data = nullptr;
        size_t length = 0;
        image.write_to_buffer(".jpg", &data, &length,
                              vips::VImage::option()->set("interlace", c.progressive)->set("subsample_mode", c.subsample));
        // QByteArray copies the encoded bytes here, so the buffer libvips allocated can be
        // released with g_free right after.
        const QByteArray bytes(static_cast<const char*>(data), qsizetype(length));
        g_free(data);
        EXPECT_EQ(readImageHeader(write(QString::fromLatin1(c.name) + ".jpg", bytes)).wholePictureBytes, c.bytes) << c.name;
    }
    EXPECT_EQ(readImageHeader(write("picture.png", pngBytes(redBlueHalves(320, 240)))).wholePictureBytes, 0);
}
