// What libvips may decode and where its messages go.
#include "core/images/image_decoding.h"

#include "log_capture.h"
#include "test_pictures.h"

#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <vips/vector.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

using namespace kv::core::images;
using namespace kv::test;

namespace {

// What the process writes on its standard error while it lives.
class StandardErrorCapture {
public:
    // Redirects the descriptor and not just the stream, so text written by C libraries is caught
    // too. The flush comes first so that text buffered earlier still goes to the real console.
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~StandardErrorCapture() { finish(); }

    // Puts the old descriptor back and returns what was written. m_saved becomes -1 afterwards, so
    // a second call, such as the destructor's, only returns the same text again.
    QByteArray finish()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
            // The duplicated descriptor shares its file offset with m_file, which stands at the
            // end after the writes. Without the rewind the loop would read nothing.
            std::rewind(m_file);
            char chunk[4096];
            for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, m_file)) > 0;)
                m_text.append(chunk, qsizetype(n));
            std::fclose(m_file);
        }
        return m_text;
    }

private:
    int m_saved = -1;
    FILE* m_file = nullptr;
    QByteArray m_text;
};

class VipsRuntime : public PictureFolderTest {};

} // namespace

TEST_F(VipsRuntime, OnlyJpegPngWebpAndGifReachADecoder)
{
    const vips::VImage halves = redBlueHalves(64, 48);
    const auto saved = [](VipsBlob* blob) { return takeBlobBytes(blob); };
    const struct {
        const char* name;
        QByteArray bytes;
        const char* loader; // null for a refused format
    } cases[] = {
        {"JPEG", jpegBytes(halves), "jpegload_source"},
        {"PNG", pngBytes(halves), "pngload_source"},
        {"WebP", saved(halves.webpsave_buffer(vips::VImage::option()->set("lossless", true))), "webpload_source"},
        {"GIF", saved(halves.gifsave_buffer()), "gifload_source"},
        {"SVG", svgBytes(64, 48), nullptr},
        {"PDF", pdfBytes(64, 48), nullptr},
        {"TIFF", saved(halves.tiffsave_buffer()), nullptr},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Named as a JPEG: the content decides.
        const QString path = write(QStringLiteral("picture%1.jpg").arg(i++), c.bytes);
        if (c.loader) {
            const ImageHeader header = readImageHeader(path);
            EXPECT_EQ(header.loader, QLatin1String(c.loader));
            const vips::VImage thumbnail = decodeThumbnail(header, 32);
            // A picture of 64 × 48 fitted to 32 becomes 32 × 24. The points at x 4 and x 28 lie
            // well inside the halves, away from the seam at x 16 where scaling mixes the colours.
            EXPECT_EQ(thumbnail.width(), 32);
            EXPECT_TRUE(isRed(thumbnail.getpoint(4, 12)));
            EXPECT_TRUE(isBlue(thumbnail.getpoint(28, 12)));
            continue;
        }
        EXPECT_THROW(readImageHeader(path), UnknownImageFormat);
        // A file swapped for another after its header was read, and any other way into
        // libvips, meets the same refusal.
        ImageHeader forged;
        // The header is filled in by hand, as if the file had passed as a JPEG, so the decoding
        // functions have to refuse the content themselves and cannot lean on readImageHeader().
        forged.path = path;
        forged.loader = QStringLiteral("jpegload_source");
        forged.storedSize = QSize(64, 48);
        EXPECT_THROW(decodeThumbnail(forged, 32), UndecodableImage);
        EXPECT_THROW(decodeUpright(forged, QSize(32, 24), VIPS_KERNEL_CUBIC), UndecodableImage);
        EXPECT_THROW(decodeBytes(c.bytes), vips::VError);
        // libvips gathers its error texts in one buffer for the process; emptied here so that the
        // next case does not start with this one's.
        vips_error_clear();
    }
}

TEST_F(VipsRuntime, TheDynamicModulesAreNeverLoaded)
{
    kv::core::images::ensureVipsStarted();
    for (const char* loader : {"magickload_source", "pdfload_source", "heifload_source", "jxlload_source", "openslideload_source"}) {
        SCOPED_TRACE(loader);
        // A type of 0 means that no operation of this name is registered, so no call can reach
        // such a loader.
        EXPECT_EQ(vips_type_find("VipsOperation", loader), GType(0));
    }
    EXPECT_FALSE(qEnvironmentVariableIsSet("VIPSHOME"));
}

// liborc's compiled programs are freed without a lock; freed by compressions side by side, they
// corrupted the heap now and then.
TEST_F(VipsRuntime, NoCompiledSimdProgramIsEverMadeOrFreed)
{
    kv::core::images::ensureVipsStarted();
    EXPECT_FALSE(vips_vector_isenabled());
}

TEST_F(VipsRuntime, LibvipsWarningsAreDebugLinesOfTheImagesCategory)
{
    // Resolutions in a unit that does not exist: libvips warns while it reads the header.
    const QString path = write(QStringLiteral("odd unit.jpg"),
                               jpegWithExif(redBlueHalves(64, 48), {{0x011A, 5, 72}, {0x011B, 5, 72}, {0x0128, 3, 7}}));
    // Reads the header anew on each call, so libvips has the same reason to warn in both runs
    // below and only the logging rule differs.
    const auto decode = [&] {
        const ImageHeader header = readImageHeader(path);
        return decodeThumbnail(header, 32).width();
    };
    ensureVipsStarted();

    StandardErrorCapture console;
    EXPECT_EQ(decode(), 32);
    EXPECT_EQ(console.finish(), QByteArray()) << "nothing on the console by default";

    LogCapture log;
    // Now the category's debug lines are let through, and the decode that was silent before must
    // show its warning.
    QLoggingCategory::setFilterRules(QStringLiteral("kavisto.images.debug=true"));
    EXPECT_EQ(decode(), 32);
    const auto warned = std::find_if(log.lines().cbegin(), log.lines().cend(), [](const LogLine& line) {
        return line.text.contains(QLatin1String("unknown EXIF resolution unit"));
    });
    // An assertion that ends the test, because the iterator is dereferenced in the checks after
    // it.
    ASSERT_NE(warned, log.lines().cend());
    EXPECT_EQ(warned->type, QtDebugMsg);
    EXPECT_EQ(warned->category, QLatin1String("kavisto.images"));
    EXPECT_FALSE(warned->text.endsWith(QLatin1Char('\n')));
}
