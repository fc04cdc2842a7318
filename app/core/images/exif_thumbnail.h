// The small picture a camera stores in a JPEG's EXIF block. Reading it costs a few kilobytes
// where the photo itself would be decoded from megabytes, so thumbnails use it when it is large
// enough and shows the same picture.
#pragma once

#include "core/images/image_decoding.h"

#include <QSize>

#include <optional>

namespace kv::core::images {

// The embedded thumbnail of the file `header` describes, upright by the file's EXIF orientation,
// when it is at least `uprightSize` and has the photo's proportions (some cameras pad it with
// black bands); none otherwise, also when it does not decode.
std::optional<vips::VImage> embeddedThumbnail(const ImageHeader& header, QSize uprightSize);

} // namespace kv::core::images
