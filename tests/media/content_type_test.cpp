/*
 * Checks that a picture's type is told from its leading bytes, first on byte arrays in memory and
 * then on files on disk. The table mixes encoded pictures with hand-built headers just long enough
 * to hold a signature, and near misses that must fall back to application/octet-stream. The file
 * test reuses the encoded JPEG under a misleading name, so the bytes must win over the extension.
 */
#include "core/utils/content_type.h"

#include "test_pictures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using kv::core::contentTypeOf;
using kv::core::contentTypeOfFile;

namespace {

// Builds an ISO media file type box: a big-endian size, "ftyp", the major brand, a zero minor
// version, then the compatible brands. The size counts its own four bytes: "heic" with "mif1heic"
// has a body of 4 + 4 + 4 + 8 = 20, so 24 is written. Only the low 16 bits are stored, so the box
// must stay below 65536 bytes.
QByteArray ftyp(const char* major, QByteArray compatible)
{
    const QByteArray body = QByteArray("ftyp") + major + QByteArray(4, '\0') + compatible;
    const int size = int(body.size()) + 4;
    return QByteArray(1, '\0') + QByteArray(1, '\0') + QByteArray(1, char(size >> 8)) + QByteArray(1, char(size)) + body;
}

} // namespace

TEST(ContentType, ByTheLeadingBytes)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* type;
    };
    const Case cases[] = {
        {"jpeg", kv::test::jpegBytes(kv::test::redBlueHalves(4, 4)), "image/jpeg"},
        {"png", kv::test::pngBytes(kv::test::redBlueHalves(4, 4)), "image/png"},
        {"gif87", "GIF87a\x01\x00", "image/gif"},
        {"gif89", "GIF89a\x01\x00", "image/gif"},
        {"webp", QByteArray("RIFF\x10\x00\x00\x00WEBPVP8 ", 16), "image/webp"},
        {"riff but wave", QByteArray("RIFF\x10\x00\x00\x00WAVEfmt ", 16), "application/octet-stream"},
        {"heic", ftyp("heic", "mif1heic"), "image/heic"},
        {"heif via mif1", ftyp("mif1", "mif1miaf"), "image/heif"},
        {"heic among brands", ftyp("mif1", "mif1heic"), "image/heic"},
        {"avif", ftyp("avif", "mif1avif"), "image/avif"},
        {"mp4 is no picture", ftyp("isom", "isomiso2mp41"), "application/octet-stream"},
        {"bmp", QByteArray("BM") + QByteArray(20, '\0'), "image/bmp"},
        {"tiff little", QByteArray("II*\0\x08\0\0\0", 8), "image/tiff"},
        {"tiff big", QByteArray("MM\0*\0\0\0\x08", 8), "image/tiff"},
        {"pdf", "%PDF-1.4\n", "application/pdf"},
        {"text", "hello", "application/octet-stream"},
        {"empty", QByteArray(), "application/octet-stream"},
        {"jpeg cut short", "\xFF\xD8", "application/octet-stream"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contentTypeOf(c.bytes), c.type) << c.name;
}

TEST(ContentType, FilesAreJudgedByTheirDataNotTheirName)
{
    QTemporaryDir folder;
    const QString pngNamedJpeg = folder.filePath("photo.png");
    ASSERT_TRUE(kv::test::writeBytes(pngNamedJpeg, kv::test::jpegBytes(kv::test::redBlueHalves(8, 8))));
    EXPECT_EQ(contentTypeOfFile(pngNamedJpeg), "image/jpeg");
    EXPECT_EQ(contentTypeOfFile(folder.filePath("missing.jpg")), "application/octet-stream");
    // A directory exists but has no bytes to read as a file, so it gets the same fallback as a
    // missing path.
    EXPECT_EQ(contentTypeOfFile(folder.path()), "application/octet-stream");
}
