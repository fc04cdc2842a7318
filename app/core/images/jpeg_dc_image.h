// A progressive JPEG at one eighth of its size, read from the DC coefficients alone: each 8 × 8
// block's average is one pixel, as a baseline JPEG decodes with shrink-on-load. A JPEG decoder
// holds every coefficient of a progressive file until its last scan (88 MB for 5120 × 2880, whatever
// the shrink); this keeps only the DC values, a few MB, and stops reading once they are complete,
// usually well before the end of the file. Worker threads only.
#pragma once

#include <QString>

#include <vips/vips8>

#include <optional>

namespace kv::core::images {

// The progressive JPEG at `path` (8-bit samples, greyscale or three components) at one eighth of
// its stored size, rounded down as libvips' JPEG loader shrinks it, as stored (the EXIF orientation
// not applied): one band (B_W) or three (sRGB). Nothing when the file is of another kind, damaged,
// truncated, or has more than kMaxDecodablePixels; the caller decodes it the usual way then.
std::optional<vips::VImage> jpegDcImage(const QString& path);

} // namespace kv::core::images
