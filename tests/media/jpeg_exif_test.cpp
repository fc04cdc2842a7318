#include "core/images/jpeg_exif.h"

#include <QtEndian>

#include <gtest/gtest.h>

using kv::core::images::removeExifOrientation;

namespace {

struct Entry {
    quint16 tag;
    quint16 value;
};

// SOI, an APP1 EXIF block whose first IFD holds `entries` (SHORT values) and points to a next
// IFD at 0x1234, then the start of the image data.
QByteArray jpegWithExif(bool bigEndian, const std::vector<Entry>& entries)
{
    QByteArray tiff;
    const auto u16 = [&](quint16 v) {
        char b[2];
        bigEndian ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        tiff.append(b, 2);
    };
    const auto u32 = [&](quint32 v) {
        char b[4];
        bigEndian ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        tiff.append(b, 4);
    };
    tiff.append(bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4));
    u32(8);
    u16(quint16(entries.size()));
    for (const Entry& e : entries) {
        u16(e.tag);
        u16(3); // SHORT
        u32(1);
        u16(e.value);
        u16(0);
    }
    u32(0x1234);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    return QByteArray("\xFF\xD8\xFF\xE1", 4) + char(length >> 8) + char(length) + payload + QByteArray("\xFF\xDA\x00\x02", 4);
}

} // namespace

TEST(JpegExif, TheOrientationEntryGoesAndTheRestStays)
{
    for (bool bigEndian : {false, true}) {
        QByteArray jpeg = jpegWithExif(bigEndian, {{0x0100, 640}, {0x0112, 6}, {0x013B, 7}});
        removeExifOrientation(jpeg);
        const QByteArray original = jpegWithExif(bigEndian, {{0x0100, 640}, {0x0112, 6}, {0x013B, 7}});
        QByteArray expected = jpegWithExif(bigEndian, {{0x0100, 640}, {0x013B, 7}});
        // The IFD shrank in place: same block length, the freed entry's bytes zero at its end.
        expected.insert(expected.size() - 4, QByteArray(12, '\0'));
        expected[4] = original[4];
        expected[5] = original[5];
        EXPECT_EQ(jpeg.toHex(), expected.toHex()) << bigEndian;
    }
}

TEST(JpegExif, BytesWithoutTheTagOrWithBrokenBlocksStayAsTheyAre)
{
    QByteArray truncated = jpegWithExif(false, {{0x0112, 6}});
    truncated.chop(20);
    QByteArray lyingCount = jpegWithExif(true, {{0x0112, 6}});
    lyingCount[12 + 8 + 1] = char(200); // the entry count: more than the block holds
    const QByteArray cases[] = {
        jpegWithExif(false, {{0x0100, 640}}),
        truncated,
        lyingCount,
        QByteArray("\xFF\xD8\xFF\xDA", 4),
        QByteArray("not a jpeg"),
        QByteArray(),
    };
    for (const QByteArray& original : cases) {
        QByteArray bytes = original;
        removeExifOrientation(bytes);
        EXPECT_EQ(bytes.toHex(), original.toHex());
    }
}
