// Progressive JPEGs read at one eighth of their size from their DC values alone: the picture the
// JPEG decoder gives at that scale, damaged files left to libvips, and the memory a large one costs.
#include "core/images/image_decoding.h"
#include "core/images/jpeg_dc_image.h"
#include "core/images/tile_thumbnails.h"

#include "hostile_files.h"
#include "test_pictures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <jpeglib.h>

using namespace kv::core::images;
using namespace kv::test;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// Smooth shading, stripes and a little grain, so the block averages differ as in a photo.
vips::VImage texture(int width, int height)
{
    // libvips must be running before its first operation, and a test may call this before anything
    // else has started it.
    ensureVipsStarted();
    // Each pixel of this image holds its own coordinates, x in band 0 and y in band 1, so the
    // channels can be written as formulas.
    const vips::VImage xyz = vips::VImage::xyz(width, height);
    const vips::VImage x = xyz.extract_band(0);
    const vips::VImage y = xyz.extract_band(1);
    const vips::VImage red = x * (230.0 / width) + 10;
    // libvips takes angles in degrees, so green repeats every 360 pixels across and every 180
    // down, between 38 and 218. Blue repeats every 240 rows.
    const vips::VImage green = (x + y * 2).math(VIPS_OPERATION_MATH_SIN) * 90 + 128;
    const vips::VImage blue = (y * 1.5).math(VIPS_OPERATION_MATH_COS) * 60 + 120
        + vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("sigma", 12.0)->set("mean", 0.0));
    return vips::VImage::bandjoin({red, green, blue})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Written by libjpeg itself: luma sampled `lumaSampling` times the chroma's, or RGB as stored.
struct LibjpegLayout {
    int horizontal = 0; // 0 when libvips writes the file
    int vertical = 0;
    bool rgb = false;
};

// One picture to generate. Rows that leave out the last member get an all-zero layout and are
// written by libvips; the grey flag, subsample mode and orientation are applied on that path
// alone.
struct Progressive {
    const char* name;
    int width;
    int height;
    int quality;
    VipsForeignSubsample subsample;
    bool grey;
    int restartInterval; // MCUs, 0 for none
    int orientation;     // 0 for no EXIF
    LibjpegLayout libjpeg = {};
};

// Writes the sampling layouts that the on, off and auto modes of libvips cannot ask for. The
// function returns void because the ASSERT macros need it, and a failed assertion leaves only this
// function, not the calling test. Errors inside libjpeg end the process, as its standard error
// handler does.
void saveWithLibjpeg(const vips::VImage& image, const Progressive& kind, const QString& path)
{
    std::FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_NE(out, nullptr);
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, out);
    jpeg.image_width = JDIMENSION(image.width());
    jpeg.image_height = JDIMENSION(image.height());
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    // Defaults depend on the input colour space, so that is set first. They also reset quality
    // tables, sampling factors and colour space, so each setting of our own has to come
    // afterwards.
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, kind.quality, TRUE);
    if (kind.libjpeg.rgb) {
        jpeg_set_colorspace(&jpeg, JCS_RGB); // marked by an Adobe segment, transform 0
    } else {
        // Chroma keeps the default factors 1 × 1, so luma 2 × 1 gives 4:2:2 and luma 1 × 2 gives
        // 4:4:0.
        jpeg.comp_info[0].h_samp_factor = kind.libjpeg.horizontal;
        jpeg.comp_info[0].v_samp_factor = kind.libjpeg.vertical;
    }
    jpeg.restart_interval = JDIMENSION(kind.restartInterval);
    // The scan script is chosen from the component count and colour space, so this follows any
    // call to jpeg_set_colorspace and precedes the start of compression.
    jpeg_simple_progression(&jpeg);
    jpeg_start_compress(&jpeg, TRUE);
    size_t length = 0;
    // Renders the whole picture into one buffer that this function owns and frees with g_free.
    // Rows are packed without padding at three bytes a pixel, which the row offset below relies
    // on.
    auto* pixels = static_cast<JSAMPLE*>(image.write_to_memory(&length));
    for (int row = 0; row < image.height(); ++row) {
        JSAMPROW line = pixels + size_t(row) * size_t(image.width()) * 3;
        jpeg_write_scanlines(&jpeg, &line, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    g_free(pixels);
    std::fclose(out);
}

// Picks the writer: a sampling factor or the RGB flag in the layout selects libjpeg, anything else
// goes to libvips with interlacing on. Both give a progressive file and replace whatever is at the
// path.
void saveProgressive(const Progressive& kind, const QString& path)
{
    vips::VImage image = texture(kind.width, kind.height);
    if (kind.libjpeg.horizontal != 0 || kind.libjpeg.rgb) {
        saveWithLibjpeg(image, kind, path);
        return;
    }
    if (kind.grey)
        image = image.colourspace(VIPS_INTERPRETATION_B_W);
    if (kind.orientation != 0)
        image = withExif(image, kind.orientation);
    image.jpegsave(QFile::encodeName(path).constData(), vips::VImage::option()
                                                            ->set("Q", kind.quality)
                                                            ->set("interlace", true)
                                                            ->set("subsample_mode", kind.subsample)
                                                            ->set("restart_interval", kind.restartInterval));
}

// The odd sizes leave partial blocks: 1003 × 667 is 125 blocks and 3 columns by 83 blocks and 3
// rows. With 4:2:0 the 16-pixel MCUs are cut as well, 11 columns and 11 rows into the last ones.
// The restart intervals cover a reset at every MCU and intervals that do not line up with a row of
// MCUs.
const Progressive kPictures[] = {
    {"4:4:4 at Q95", 1600, 1200, 95, VIPS_FOREIGN_SUBSAMPLE_OFF, false, 0, 0},
    {"4:2:0 at Q75", 1600, 1200, 75, VIPS_FOREIGN_SUBSAMPLE_ON, false, 0, 0},
    {"odd size 4:4:4 at Q85", 1003, 667, 85, VIPS_FOREIGN_SUBSAMPLE_OFF, false, 0, 0},
    {"odd size 4:2:0 at Q50", 1003, 667, 50, VIPS_FOREIGN_SUBSAMPLE_ON, false, 0, 0},
    {"greyscale, odd size", 1003, 667, 80, VIPS_FOREIGN_SUBSAMPLE_AUTO, true, 0, 0},
    {"4:2:0 restarting every 7 MCUs", 1200, 900, 85, VIPS_FOREIGN_SUBSAMPLE_ON, false, 7, 0},
    {"4:4:4 restarting at every MCU", 1003, 667, 90, VIPS_FOREIGN_SUBSAMPLE_OFF, false, 1, 0},
    {"4:2:0 stored sideways", 1600, 1000, 85, VIPS_FOREIGN_SUBSAMPLE_ON, false, 0, 6},
    {"4:2:2, odd size", 1003, 667, 85, VIPS_FOREIGN_SUBSAMPLE_AUTO, false, 0, 0, {2, 1, false}},
    {"4:4:0 restarting every 5 MCUs", 1200, 900, 80, VIPS_FOREIGN_SUBSAMPLE_AUTO, false, 5, 0, {1, 2, false}},
    {"RGB as stored", 1003, 667, 90, VIPS_FOREIGN_SUBSAMPLE_AUTO, false, 0, 0, {0, 0, true}},
};

struct Difference {
    double mean = 0; // of the band that differs most
    double max = 0;
};

// Takes the absolute difference per sample, then the largest over all bands and the mean of the
// worst band. Band means of 0, 0 and 3 give 3, not 1, so an error in one channel is not averaged
// away. libvips pads the smaller of two unequal images, so callers compare sizes first where they
// can differ.
Difference difference(const vips::VImage& a, const vips::VImage& b)
{
    const vips::VImage apart = (a.cast(VIPS_FORMAT_SHORT) - b.cast(VIPS_FORMAT_SHORT)).abs();
    Difference result{0, apart.max()};
    for (int band = 0; band < apart.bands(); ++band)
        result.mean = std::max(result.mean, apart.extract_band(band).avg());
    return result;
}

// The reference picture, made by the JPEG decoder's own scaling. The loader does not apply the
// orientation, so a file stored as 1600 × 1000 gives 200 × 125 even when it shows upright the
// other way. Copying to memory decodes once, and the later passes for maximum and means read the
// same pixels.
vips::VImage decoderEighth(const QString& path)
{
    return vips::VImage::jpegload(QFile::encodeName(path).constData(), vips::VImage::option()->set("shrink", 8))
        .copy_memory();
}

class JpegDcImage : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
};

} // namespace

// Luma, full-resolution chroma and chroma subsampled one way come out exactly as the decoder's own
// one-eighth scale. Chroma subsampled both ways is interpolated between block averages where the decoder also uses its
// lowest AC terms: on these pictures 2.0 to 2.2 levels apart on average, 14 at worst.
TEST_F(JpegDcImage, GivesTheDecodersEighthScale)
{
    for (const Progressive& kind : kPictures) {
        SCOPED_TRACE(kind.name);
        const QString file = path(QStringLiteral("picture.jpg"));
        saveProgressive(kind, file);
        const std::optional<vips::VImage> eighth = jpegDcImage(file);
        // The size and band checks are fatal because the pixel comparison after them means nothing
        // for images of different shape.
        ASSERT_TRUE(eighth.has_value());
        const vips::VImage expected = decoderEighth(file);
        ASSERT_EQ(eighth->width(), expected.width());
        ASSERT_EQ(eighth->height(), expected.height());
        ASSERT_EQ(eighth->bands(), expected.bands());
        EXPECT_EQ(eighth->interpretation(), kind.grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB);
        const Difference apart = difference(*eighth, expected);
        // Only the 4:2:0 rows use the ON mode. Grey, 4:2:2, 4:4:0 and RGB are marked AUTO and so
        // must match to the last level.
        const bool exact = kind.subsample != VIPS_FOREIGN_SUBSAMPLE_ON;
        EXPECT_LE(apart.mean, exact ? 0.0 : 2.5);
        EXPECT_LE(apart.max, exact ? 0 : 16);
    }
}

// Tiles of these pictures look as libvips' thumbnail made them before, and stand upright. Both
// block-shrink first, libvips by 4 and then by lanczos3 where this shrinks by 8: on these stripes
// a few pixels apart that is up to 4.4 levels on average and 15 at worst.
TEST_F(JpegDcImage, ThumbnailsLookAsLibvipsMakesThem)
{
    for (const Progressive& kind : kPictures) {
        SCOPED_TRACE(kind.name);
        const QString file = path(QStringLiteral("picture.jpg"));
        saveProgressive(kind, file);
        const ImageHeader header = readImageHeader(file);
        // Makes sure the generator really wrote a progressive file; a baseline one would leave the
        // path under test unused.
        ASSERT_TRUE(header.interlaced);
        // One eighth of a 1003-pixel width is 126, above 96 but below 128, so the two sides ask
        // for less and for more than that scale holds. The larger pictures stay above both: 1600
        // gives 200.
        for (const int side : {96, 128}) {
            const vips::VImage made = decodeThumbnail(header, side);
            const vips::VImage before =
                vips::VImage::thumbnail(QFile::encodeName(file).constData(), side,
                                        vips::VImage::option()->set("height", side)->set("size", VIPS_SIZE_DOWN))
                    .copy_memory();
            ASSERT_EQ(made.width(), before.width()) << side;
            ASSERT_EQ(made.height(), before.height()) << side;
            const Difference apart = difference(made, before);
            EXPECT_LE(apart.mean, 5.0) << side;
            EXPECT_LE(apart.max, 24) << side;
        }
        // A tenth is smaller than an eighth for every picture here: 1600 × 1200 becomes 160 × 120
        // against 200 × 150. QSize rounds, so 1003 × 667 becomes 100 × 67.
        const QSize upright = header.uprightSize() / 10;
        // The same size is asked for without and with metadata. Giving up the metadata may change
        // how the pixels are obtained, but the picture has to stay within the bounds used for
        // tiles.
        const vips::VImage shown = decodeUpright(header, upright, VIPS_KERNEL_LANCZOS3, Metadata::NotNeeded);
        const vips::VImage kept = decodeUpright(header, upright, VIPS_KERNEL_LANCZOS3);
        ASSERT_EQ(shown.width(), upright.width());
        ASSERT_EQ(shown.height(), upright.height());
        const Difference shownApart = difference(shown, kept);
        EXPECT_LE(shownApart.mean, 5.0);
        EXPECT_LE(shownApart.max, 24);
    }
}

namespace {

// Where each scan header starts.
std::vector<qsizetype> scanStarts(const QByteArray& jpeg)
{
    std::vector<qsizetype> starts;
    // In entropy-coded data an FF byte is followed by a stuffed zero or a restart marker, so FF DA
    // does not turn up among the coded pixels. The search goes on two bytes later and ends when
    // indexOf gives -1.
    for (qsizetype at = jpeg.indexOf("\xFF\xDA"); at >= 0; at = jpeg.indexOf("\xFF\xDA", at + 2))
        starts.push_back(at);
    return starts;
}

// The first DC refinement scan: spectral start 0, a high bit set.
qsizetype dcRefinementStart(const QByteArray& jpeg)
{
    for (const qsizetype at : scanStarts(jpeg)) {
        // A scan header is the marker, a two-byte length, the component count, two bytes per
        // component, then spectral start, spectral end and the two approximation bit positions in
        // one byte. With three components the spectral start is at offset 11 and the bit positions
        // at 13; a nonzero high half means that an earlier scan sent the upper bits.
        const int components = quint8(jpeg[at + 4]);
        const qsizetype spectral = at + 5 + 2 * components;
        if (jpeg[spectral] == 0 && (quint8(jpeg[spectral + 2]) >> 4) != 0)
            return at;
    }
    return -1;
}

// Removes the segments with this marker that lie before the first scan and leaves later ones
// alone. The stored length counts itself but not the marker, so a length of 67 removes 69 bytes.
// Each removal shifts what follows, so both the marker and the first scan are looked up again. The
// input must contain a scan, since front() needs one.
QByteArray withoutSegments(QByteArray jpeg, const char* marker)
{
    for (qsizetype at = jpeg.indexOf(marker); at >= 0 && at < scanStarts(jpeg).front(); at = jpeg.indexOf(marker))
        jpeg.remove(at, 2 + ((quint8(jpeg[at + 2]) << 8) | quint8(jpeg[at + 3])));
    return jpeg;
}

// Works on its own copy, so calls can be nested to change two bytes and the intact JPEG stays
// usable for the next case.
QByteArray withByte(QByteArray jpeg, qsizetype at, char value)
{
    jpeg[at] = value;
    return jpeg;
}

// The first DC Huffman table's counts of codes by length all moved to length one.
QByteArray withOverfullHuffmanTable(QByteArray jpeg)
{
    // Skips the marker and the length to the byte with table class and index; the sixteen counts
    // follow it. Their sum is kept, so the segment still has the right length and only the code
    // lengths are impossible: one bit cannot tell more than two codes apart.
    const qsizetype table = jpeg.indexOf("\xFF\xC4") + 4;
    int total = 0;
    for (int length = 1; length <= 16; ++length) {
        total += quint8(jpeg[table + length]);
        jpeg[table + length] = 0;
    }
    jpeg[table + 1] = char(total);
    return jpeg;
}

// One way to break a JPEG. The flag says whether the DC values survive, and so whether jpegDcImage
// must still give a picture or return nothing.
struct Damage {
    const char* name;
    std::function<QByteArray(const QByteArray&)> damage;
    bool dcReadable;
};

// What the thumbnail path answered before: libvips' error, or its picture's size.
std::string libvipsAnswer(const QString& path)
{
    // The header is read first so that a file refused there counts as an error, whatever the
    // thumbnailer would say. Copying to memory forces the pixels to be decoded inside the try
    // block; libvips works lazily and would otherwise report damage later.
    try {
        readImageHeader(path);
        const vips::VImage image = vips::VImage::thumbnail(
            QFile::encodeName(path).constData(), 128,
            vips::VImage::option()->set("height", 128)->set("size", VIPS_SIZE_DOWN)).copy_memory();
        return std::to_string(image.width()) + "x" + std::to_string(image.height());
    } catch (const std::exception&) {
        // libvips collects messages in a global buffer, so an error left there could turn up in
        // the report of a later failure.
        vips_error_clear();
        return "error";
    }
}

// Gives the answer in the same form as libvipsAnswer so the two strings can be compared directly.
// Only UndecodableImage counts as "error"; an exception of an unrelated type escapes and fails the
// test.
std::string tileAnswer(const QString& path, const SharedThumbnails& shared)
{
    try {
        const QImage tile = tileThumbnail(path, QSize(128, 128), Qt::KeepAspectRatio, shared);
        return std::to_string(tile.width()) + "x" + std::to_string(tile.height());
    } catch (const UndecodableImage&) {
        return "error";
    }
}

} // namespace

TEST_F(JpegDcImage, DamagedFilesAreLeftToLibvips)
{
    const QString whole = path(QStringLiteral("whole.jpg"));
    // An interval of 5 MCUs puts restart markers into the scans, which the wrong-marker case
    // needs. The intact file should give a tile of 128 × 96.
    saveProgressive({"base", 2048, 1536, 85, VIPS_FOREIGN_SUBSAMPLE_ON, false, 5, 0}, whole);
    const QByteArray jpeg = readBytes(whole);
    const std::optional<vips::VImage> complete = jpegDcImage(whole);
    ASSERT_TRUE(complete.has_value());
    // Start of the progressive frame header. From here the height is at offsets 5 and 6, the width
    // at 7 and 8 and the component count at 9, which the damages below rely on.
    const qsizetype frame = jpeg.indexOf("\xFF\xC2");
    const qsizetype firstScan = scanStarts(jpeg).front();
    ASSERT_GT(frame, 0);
    // Also catches a missing refinement scan, since -1 is not greater than the first scan's
    // position.
    ASSERT_GT(dcRefinementStart(jpeg), firstScan);
    const qsizetype firstRestart = jpeg.indexOf("\xFF\xD0", firstScan);
    ASSERT_GT(firstRestart, firstScan);

    // Each case breaks one thing and leaves the rest of the bytes alone. For example, the byte at
    // marker + 20 is the count of 16-bit codes, and 255 there claims more symbols than the segment
    // holds. The 200 bytes cut from the end belong to a later AC scan, so that case alone still
    // has all its DC values. The lambdas capture the offsets by reference and must not outlive
    // this test.
    const Damage damages[] = {
        {"cut inside the first DC scan", [&](const QByteArray& j) { return j.left(firstScan + 40); }, false},
        {"cut before the DC refinement", [&](const QByteArray& j) { return j.left(dcRefinementStart(j)); }, false},
        {"cut in the last scan, DC complete", [&](const QByteArray& j) { return j.left(j.size() - 200); }, true},
        {"cut inside the frame header", [&](const QByteArray& j) { return j.left(frame + 7); }, false},
        {"no Huffman tables", [&](const QByteArray& j) { return withoutSegments(j, "\xFF\xC4"); }, false},
        {"no quantization tables", [&](const QByteArray& j) { return withoutSegments(j, "\xFF\xDB"); }, false},
        {"Huffman codes that do not fit their lengths", withOverfullHuffmanTable, false},
        {"Huffman table index out of range",
         [&](const QByteArray& j) { return withByte(j, j.indexOf("\xFF\xC4") + 4, 0x07); }, false},
        {"Huffman table longer than its segment",
         [&](const QByteArray& j) { return withByte(j, j.indexOf("\xFF\xC4") + 5 + 15, char(0xFF)); }, false},
        {"zero width", [&](const QByteArray& j) { return withByte(withByte(j, frame + 7, 0), frame + 8, 0); }, false},
        {"zero height", [&](const QByteArray& j) { return withByte(withByte(j, frame + 5, 0), frame + 6, 0); }, false},
        {"65535 x 65535",
         [&](const QByteArray& j) {
             QByteArray huge = j;
             for (int i = 5; i <= 8; ++i)
                 huge[frame + i] = char(0xFF);
             return huge;
         },
         false},
        {"four components", [&](const QByteArray& j) { return withByte(j, frame + 9, 4); }, false},
        {"a scan naming an unknown component", [&](const QByteArray& j) { return withByte(j, firstScan + 5, 9); },
         false},
        {"a wrong restart marker", [&](const QByteArray& j) { return withByte(j, firstRestart + 1, char(0xD3)); },
         false},
        {"junk after the start of image", [&](const QByteArray& j) { return QByteArray(j).insert(2, "junk"); }, false},
    };
    const SharedThumbnails shared(path(QStringLiteral("thumbnails")));
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Every damage gets a path of its own, so nothing remembered for one file can answer for
        // another.
        const QString file = path(QStringLiteral("%1.jpg").arg(QString::fromLatin1(damage.name)));
        ASSERT_TRUE(writeBytes(file, damage.damage(jpeg)));
        const std::optional<vips::VImage> eighth = jpegDcImage(file);
        ASSERT_EQ(eighth.has_value(), damage.dcReadable);
        // A file cut after its DC scans must give exactly the intact file's picture, as the
        // missing data holds only AC terms.
        if (eighth)
            EXPECT_EQ(difference(*eighth, *complete).max, 0);
        // Whether the DC values were readable or not, the tile must end as libvips would end it:
        // the same size, or an error where it gives one.
        EXPECT_EQ(tileAnswer(file, shared), libvipsAnswer(file));
    }
}

// Run in a child with its memory bounded: a progressive JPEG used to be decoded with every DCT
// coefficient of the whole picture held (6000 × 4000 × 3 × 2 bytes = 144 MB) for an 85-pixel tile.
TEST(JpegDcImageMemory, ALargeProgressiveJpegIsThumbnailedInAFewMegabytes)
{
    // This style starts the test program afresh for the child and runs the test again up to the
    // death statement, instead of forking a process that already has libvips threads. The setup
    // below therefore runs in the child too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString small = folder.filePath(QStringLiteral("small.jpg"));
    const QString large = folder.filePath(QStringLiteral("large.jpg"));
    saveProgressive({"small", 1024, 768, 90, VIPS_FOREIGN_SUBSAMPLE_OFF, false, 0, 0}, small);
    // One eighth of this picture is 750 × 500, about 1.1 MB as RGB, so a reader that keeps only DC
    // values stays far below the limit. The tile is 128 × 85, from 128 × 4000 / 6000 = 85.3.
    saveProgressive({"large", 6000, 4000, 90, VIPS_FOREIGN_SUBSAMPLE_OFF, false, 0, 0}, large);
    const SharedThumbnails shared(folder.filePath(QStringLiteral("thumbnails")));
    // Passing needs exit code 0 and the printed line on stderr. The code is 0 only if the peak
    // counter could be reset, the tile has the right size and the growth stayed under 32 MiB, so a
    // system where the reset fails cannot pass by accident.
    EXPECT_EXIT(
        {
            // The same path warmed up on a small file: libvips' and Qt's first use is not counted.
            tileThumbnail(small, QSize(128, 128), Qt::KeepAspectRatio, shared);
            limitAddressSpace(512 * kMiB);
            const bool reset = resetPeakResidentBytes();
            const qint64 before = peakResidentBytes();
            const QImage tile = tileThumbnail(large, QSize(128, 128), Qt::KeepAspectRatio, shared);
            const qint64 grown = peakResidentBytes() - before;
            std::fprintf(stderr, "peak memory grew by %.1f MB\n", double(grown) / kMiB);
            // About 5 MB in a plain build, 20 MB under the address sanitizer's red zones.
            ::_exit(reset && tile.size() == QSize(128, 85) && grown < 32 * kMiB ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "peak memory grew by");
}

