// Pictures made on the spot for the image tests: red on the left half, blue on the right, with
// an EXIF orientation and an artist entry when asked.
#pragma once

#include "core/images/vips_runtime.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vips/vips8>

#include <string>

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

} // namespace kv::test
