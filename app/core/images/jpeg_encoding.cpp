/*
 * Turns a libvips image into JPEG bytes in memory. The picture is first reduced to 8-bit grey or
 * sRGB without alpha, then saved, and the finished bytes are edited when the picture counts as
 * upright.
 */
#include "core/images/jpeg_encoding.h"

#include "core/images/jpeg_exif.h"
#include "core/images/vips_runtime.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kv::core::images {
namespace {

vips::VImage jpegReady(vips::VImage image)
{
    // Alpha is the last band, so keeping the first bands() - 1 drops it; nothing is blended
    // against a background.
    if (image.has_alpha())
        image = image.extract_band(0, vips::VImage::option()->set("n", image.bands() - 1));
    const VipsInterpretation space = image.interpretation();
    const bool eightBit = image.format() == VIPS_FORMAT_UCHAR;
    // 16-bit grey goes to B_W and so stays grey; whatever else gets here becomes sRGB.
    if (!(eightBit && (space == VIPS_INTERPRETATION_sRGB || space == VIPS_INTERPRETATION_B_W)))
        image = image.colourspace(space == VIPS_INTERPRETATION_GREY16 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB);
    return image;
}

} // namespace

QByteArray encodeJpeg(const vips::VImage& image, int quality)
{
    ensureVipsStarted();
    try {
        QByteArray bytes = takeBlobBytes(
            jpegReady(image).jpegsave_buffer(vips::VImage::option()->set("Q", std::clamp(quality, 1, 100))));
        // libvips writes "top-left" when the picture carries no orientation; an upright
        // picture's EXIF goes without the tag.
        if (vips_image_get_orientation(image.get_image()) == 1)
            removeExifOrientation(bytes);
        return bytes;
    } catch (const vips::VError& error) {
        std::string text = error.what();
        // libvips gathers messages in its error buffer until it is cleared; left there, this one
        // would turn up in the text of a later failure.
        vips_error_clear();
        throw std::runtime_error("JPEG encoding failed: " + text);
    }
}

} // namespace kv::core::images
