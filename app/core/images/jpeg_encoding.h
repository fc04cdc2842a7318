// JPEG encoding for the image jobs: the bytes that get written or uploaded. Worker threads only.
#pragma once

#include <QByteArray>

#include <vips/vips8>

namespace kv::core::images {

// JPEG bytes of `image` at `quality` (1 to 100). An alpha channel is dropped, other colour
// spaces become 8-bit sRGB (grey stays grey); EXIF, ICC and XMP metadata go along. A picture
// without an orientation other than 1 (as decodeUpright gives) has no orientation tag in its
// EXIF. Throws std::runtime_error when encoding fails.
QByteArray encodeJpeg(const vips::VImage& image, int quality);

} // namespace kv::core::images
