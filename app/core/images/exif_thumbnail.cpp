#include "core/images/exif_thumbnail.h"

#include <libexif/exif-data.h>

#include <cmath>
#include <memory>

namespace kv::core::images {
namespace {

// Sides may differ from the photo's proportions by this share (rounding of small pictures).
constexpr double kProportionTolerance = 0.02;
// An EXIF block holds at most 64 KiB; a thumbnail in it claiming more pixels is not decoded.
constexpr qint64 kMaxEmbeddedPixels = 4'000'000;

struct ExifDataUnref {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

struct BlobUnref {
    void operator()(VipsBlob* blob) const { vips_area_unref(VIPS_AREA(blob)); }
};

bool sameProportions(QSize a, QSize b)
{
    const double ratioA = double(a.width()) / a.height();
    const double ratioB = double(b.width()) / b.height();
    return std::abs(ratioA - ratioB) <= kProportionTolerance * ratioB;
}

} // namespace

std::optional<vips::VImage> embeddedThumbnail(const ImageHeader& header, QSize uprightSize)
{
    if (!header.loader.startsWith(QLatin1String("jpegload")) || header.exif.isEmpty() || header.storedSize.isEmpty())
        return std::nullopt;
    const std::unique_ptr<ExifData, ExifDataUnref> exif(
        exif_data_new_from_data(reinterpret_cast<const unsigned char*>(header.exif.constData()), unsigned(header.exif.size())));
    if (!exif || !exif->data || exif->size == 0)
        return std::nullopt;
    try {
        // Read as a JPEG whatever its bytes hold: the EXIF block is the photo's, not a file of
        // the user's choice, and another format in it is never a camera's thumbnail.
        const std::unique_ptr<VipsBlob, BlobUnref> bytes(vips_blob_new(nullptr, exif->data, exif->size));
        vips::VImage thumbnail = vips::VImage::jpegload_buffer(bytes.get());
        if (thumbnail.width() <= 0 || thumbnail.height() <= 0
            || qint64(thumbnail.width()) * thumbnail.height() > kMaxEmbeddedPixels
            || !sameProportions(QSize(thumbnail.width(), thumbnail.height()), header.storedSize))
            return std::nullopt;
        // Decoded now, while the EXIF data it reads from is still there.
        thumbnail = thumbnail.copy_memory();
        // It is stored the way the photo is, so the photo's orientation turns it upright.
        thumbnail.set(VIPS_META_ORIENTATION, header.orientation);
        thumbnail = thumbnail.autorot();
        if (thumbnail.width() < uprightSize.width() || thumbnail.height() < uprightSize.height())
            return std::nullopt;
        return thumbnail;
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

} // namespace kv::core::images
