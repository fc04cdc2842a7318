// Thumbnails of local picture files at the size a tile shows them. The desktop's shared cache
// answers first; a missing or stale entry is made from the JPEG's own EXIF thumbnail when that
// is large enough, else by decoding the file with shrink-on-load, and stored for next time. A
// size beyond the cache's largest flavor is decoded from the file and not stored. Worker threads
// only.
#pragma once

#include "core/images/shared_thumbnails.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace kv::core::images {

// The picture at `path` upright, scaled to fit in `pixelSize` (Qt::KeepAspectRatio) or to cover
// it (Qt::KeepAspectRatioByExpanding), never enlarged, in a 32-bit format ready to paint. A
// failure to write the shared cache is only logged. Throws UndecodableImage.
QImage tileThumbnail(const QString& path, QSize pixelSize, Qt::AspectRatioMode mode, const SharedThumbnails& shared);

} // namespace kv::core::images
