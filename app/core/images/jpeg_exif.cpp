/*
 * Walks the segments of a JPEG up to its Exif segment and deletes one entry from the first
 * directory of the TIFF block inside. The bytes after the entry close the gap within that
 * directory, so the array and the segment lengths stay as they were. Positions and counts read
 * from the file are checked against the block before they are used.
 */
#include "core/images/jpeg_exif.h"

#include <cstring>

namespace kv::core::images {
namespace {

constexpr quint16 kOrientationTag = 0x0112;
constexpr qsizetype kEntrySize = 12;

// Reads and writes the numbers of a TIFF block in its byte order.
class TiffBlock {
public:
    TiffBlock(char* data, qsizetype size, bool bigEndian) : m_data(reinterpret_cast<uchar*>(data)), m_size(size), m_big(bigEndian) {}

    // The accessors below check nothing themselves: a range has to pass has() before it is read or
    // written.
    bool has(qsizetype at, qsizetype length) const { return at >= 0 && length >= 0 && at + length <= m_size; }
    quint16 u16(qsizetype at) const
    {
        return m_big ? quint16((m_data[at] << 8) | m_data[at + 1]) : quint16(m_data[at] | (m_data[at + 1] << 8));
    }
    quint32 u32(qsizetype at) const
    {
        return m_big ? (quint32(u16(at)) << 16) | u16(at + 2) : quint32(u16(at)) | (quint32(u16(at + 2)) << 16);
    }
    void setU16(qsizetype at, quint16 value)
    {
        m_data[at + (m_big ? 0 : 1)] = uchar(value >> 8);
        m_data[at + (m_big ? 1 : 0)] = uchar(value);
    }
    uchar* at(qsizetype offset) { return m_data + offset; }

private:
    uchar* m_data;
    qsizetype m_size;
    bool m_big;
};

// The TIFF block starts after "Exif\0\0"; offsets inside it count from its start.
void removeFromTiff(char* tiff, qsizetype size)
{
    if (size < 8)
        return;
    bool bigEndian;
    if (std::memcmp(tiff, "MM\0*", 4) == 0)
        bigEndian = true;
    else if (std::memcmp(tiff, "II*\0", 4) == 0)
        bigEndian = false;
    else
        return;
    TiffBlock block(tiff, size, bigEndian);
    const qsizetype ifd = block.u32(4);
    if (!block.has(ifd, 2))
        return;
    const int count = block.u16(ifd);
    // A directory is a 2-byte count followed by its entries. With ifd 8 and count 3 the entries
    // start at 10, and the directory ends at 10 + 36 + 4 = 50.
    const qsizetype entries = ifd + 2;
    // The entries, then the 4-byte offset of the next IFD.
    if (!block.has(entries, count * kEntrySize + 4))
        return;
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = entries + i * kEntrySize;
        if (block.u16(entry) != kOrientationTag)
            continue;
        const qsizetype tail = entries + count * kEntrySize + 4;
        // In that example, removing entry 1 (at 22) moves the 16 bytes from 34 on down to 22:
        // entry 2 and the next-IFD offset, which must directly follow the last entry. The 12 bytes
        // left over at 38 are zeroed. Values stored outside the directory do not move, so the
        // offsets to them still hold.
        std::memmove(block.at(entry), block.at(entry + kEntrySize), size_t(tail - entry - kEntrySize));
        std::memset(block.at(tail - kEntrySize), 0, size_t(kEntrySize));
        block.setU16(ifd, quint16(count - 1));
        return;
    }
}

} // namespace

void removeExifOrientation(QByteArray& jpeg)
{
    const auto byte = [&jpeg](qsizetype at) { return uchar(jpeg.at(at)); };
    if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && byte(at) == 0xFF) {
        const uchar marker = byte(at + 1);
        if (marker == 0xDA || marker == 0xD9) // image data or end: no more headers
            return;
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // has its 14 payload bytes at 6, and the next marker is at 20.
        const qsizetype length = (qsizetype(byte(at + 2)) << 8) | byte(at + 3);
        const qsizetype payload = at + 4;
        if (length < 2 || payload + length - 2 > jpeg.size())
            return;
        // XMP uses the same marker, so the "Exif" signature decides; other segments are stepped
        // over.
        if (marker == 0xE1 && length - 2 >= 6 && std::memcmp(jpeg.constData() + payload, "Exif\0\0", 6) == 0) {
            removeFromTiff(jpeg.data() + payload + 6, length - 2 - 6);
            return;
        }
        at = payload + length - 2;
    }
}

} // namespace kv::core::images
