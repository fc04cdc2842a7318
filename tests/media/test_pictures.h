// Pictures made on the spot for the image tests: red on the left half, blue on the right, with
// an EXIF orientation and an artist entry when asked.
#pragma once

#include "core/images/vips_runtime.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <vips/vips8>

#include <string>
#include <vector>

namespace kv::test {

inline const char* const kTestArtist = "Kavisto Test";

inline vips::VImage redBlueHalves(int width, int height)
{
    kv::core::images::ensureVipsStarted();
    const vips::VImage left = vips::VImage::black(width / 2, height, vips::VImage::option()->set("bands", 3)).new_from_image({255, 0, 0});
    const vips::VImage right = vips::VImage::black(width - width / 2, height, vips::VImage::option()->set("bands", 3)).new_from_image({0, 0, 255});
    return left.join(right, VIPS_DIRECTION_HORIZONTAL).copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Tags written into the picture's EXIF: an orientation (0 for none) and the artist.
inline vips::VImage withExif(vips::VImage image, int orientation)
{
    image = image.copy();
    if (orientation != 0)
        image.set(VIPS_META_ORIENTATION, orientation);
    image.set("exif-ifd0-Artist", kTestArtist);
    return image;
}

inline QByteArray jpegBytes(const vips::VImage& image)
{
    return kv::core::images::takeBlobBytes(image.jpegsave_buffer(vips::VImage::option()->set("Q", 95)));
}

inline QByteArray pngBytes(const vips::VImage& image)
{
    return kv::core::images::takeBlobBytes(image.pngsave_buffer());
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A JPEG whose header claims `width` × `height`; the data behind it is a tiny picture's.
inline QByteArray jpegClaimingSize(int width, int height)
{
    QByteArray bytes = jpegBytes(redBlueHalves(16, 16));
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    bytes[frame + 5] = char(height >> 8);
    bytes[frame + 6] = char(height);
    bytes[frame + 7] = char(width >> 8);
    bytes[frame + 8] = char(width);
    return bytes;
}

// One entry of an EXIF folder: a SHORT (type 3) or LONG (4) value, or a RATIONAL (5) of
// `value` / 1.
struct ExifEntry {
    quint16 tag;
    quint16 type;
    quint32 value;
};

// A JPEG of `image` whose EXIF block holds `entries` (by rising tag) in its first folder and,
// when given, `thumbnail` as its embedded thumbnail, whatever its bytes are.
inline QByteArray jpegWithExif(const vips::VImage& image, const std::vector<ExifEntry>& entries,
                               const QByteArray& thumbnail = {})
{
    QByteArray tiff("II*\0", 4);
    const auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        tiff.append(b, 2);
    };
    const auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        tiff.append(b, 4);
    };
    const auto entry = [&](quint16 tag, quint16 type, quint32 value) {
        u16(tag);
        u16(type);
        u32(1);
        if (type == 3) { // left-aligned in the value field
            u16(quint16(value));
            u16(0);
        } else {
            u32(value);
        }
    };
    const quint32 second = 8 + 2 + quint32(entries.size()) * 12 + 4;
    quint32 rationalsAt = thumbnail.isEmpty() ? second : second + 2 + 2 * 12 + 4;
    quint32 rationals = 0;
    for (const ExifEntry& e : entries)
        rationals += e.type == 5 ? 8 : 0;
    const quint32 pictureAt = rationalsAt + rationals;
    u32(8);
    u16(quint16(entries.size()));
    for (const ExifEntry& e : entries) {
        entry(e.tag, e.type, e.type == 5 ? rationalsAt : e.value);
        rationalsAt += e.type == 5 ? 8 : 0;
    }
    u32(thumbnail.isEmpty() ? 0 : second);
    if (!thumbnail.isEmpty()) {
        u16(2);
        entry(0x0201, 4, pictureAt); // JPEGInterchangeFormat
        entry(0x0202, 4, quint32(thumbnail.size()));
        u32(0);
    }
    for (const ExifEntry& e : entries) {
        if (e.type == 5) {
            u32(e.value);
            u32(1);
        }
    }
    tiff.append(thumbnail);

    const QByteArray block = QByteArray("Exif\0\0", 6) + tiff;
    char length[2];
    qToBigEndian(quint16(block.size() + 2), length);
    QByteArray jpeg = jpegBytes(image);
    jpeg.insert(2, QByteArray("\xFF\xE1", 2) + QByteArray(length, 2) + block);
    return jpeg;
}

// Pictures in formats the program refuses, blue on the left half and green on the right.
inline QByteArray svgBytes(int width, int height)
{
    return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%2'>"
                          "<rect width='%3' height='%2' fill='#0000ff'/><rect x='%3' width='%4' height='%2' fill='#00ff00'/>"
                          "</svg>")
        .arg(width)
        .arg(height)
        .arg(width / 2)
        .arg(width - width / 2)
        .toUtf8();
}

// ImageMagick's own format.
inline QByteArray miffBytes(int width, int height)
{
    QByteArray bytes = QStringLiteral("id=ImageMagick  version=1.0\nclass=DirectClass  colors=0  alpha-trait=Undefined\n"
                                      "columns=%1  rows=%2  depth=8\ncolorspace=sRGB  compression=None\n\f\n:\x1a")
                           .arg(width)
                           .arg(height)
                           .toLatin1();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bytes.append(x < width / 2 ? QByteArray("\0\0\xFF", 3) : QByteArray("\0\xFF\0", 3));
    }
    return bytes;
}

// A one-page PDF of `width` × `height` points filled with the two halves.
inline QByteArray pdfBytes(int width, int height)
{
    const QByteArray content = QStringLiteral("0 0 1 rg 0 0 %1 %2 re f 0 1 0 rg %1 0 %3 %2 re f\n")
                                   .arg(width / 2)
                                   .arg(height)
                                   .arg(width - width / 2)
                                   .toLatin1();
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width) + ' ' + QByteArray::number(height)
            + "] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QByteArray table = "xref\n0 5\n0000000000 65535 f \n";
    for (int i = 0; i < 4; ++i) {
        table += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype tableAt = pdf.size();
    return pdf + table + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(tableAt) + "\n%%EOF\n";
}

// Decoded at once: libvips reads a buffer lazily and does not copy it.
inline vips::VImage decodeBytes(const QByteArray& bytes)
{
    return vips::VImage::new_from_buffer(bytes.constData(), size_t(bytes.size()), "").copy_memory();
}

inline bool isRed(const std::vector<double>& pixel)
{
    return pixel.size() >= 3 && pixel[0] > 200 && pixel[1] < 60 && pixel[2] < 60;
}

inline bool isBlue(const std::vector<double>& pixel)
{
    return pixel.size() >= 3 && pixel[0] < 60 && pixel[1] < 60 && pixel[2] > 200;
}

inline bool hasExifEntry(const vips::VImage& image, const char* name)
{
    return image.get_typeof(name) != 0;
}

// A test that writes its pictures into a folder of its own.
class PictureFolderTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_folder.filePath(name);
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    }

    QTemporaryDir m_folder;
};

} // namespace kv::test
