/*
 * Makes the picture for one tile from the cheapest source that is large enough: a stored shared
 * thumbnail, then a new one of flavor size, which is stored for next time, then a decode straight
 * to the tile's size. BMP files branch off to Qt's reader once the header reader refuses them.
 * Results are RGB32 or premultiplied ARGB32 and no larger than the source picture. Pictures that
 * cannot be read end in an exception, while a failed store does not matter to the tile.
 */
#include "core/images/tile_thumbnails.h"

#include "core/images/accepted_pictures.h"
#include "core/images/exif_thumbnail.h"
#include "core/images/image_decoding.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <optional>

namespace kv::core::images {
namespace {

// Smallest first: both loops in tileThumbnail stop at the first flavor that is large enough, which
// leaves the fewest pixels to handle.
constexpr std::array kFlavors{ThumbnailFlavor::Normal, ThumbnailFlavor::Large};

// `size` scaled as asked, never beyond `size` itself.
QSize wantedSize(QSize size, QSize pixelSize, Qt::AspectRatioMode mode)
{
    // 4000 × 3000 into 256 × 256 gives 256 × 192 when fitted and 341 × 256 when expanded. 100 × 80
    // would grow to 256 × 204, so it stays 100 × 80.
    const QSize scaled = size.scaled(pixelSize, mode);
    // The lower bound is for thin strips: 5000 × 10 fitted into 256 × 256 rounds down to 256 × 0
    // and becomes 256 × 1.
    return scaled.width() >= size.width() || scaled.height() >= size.height() ? size : scaled.expandedTo(QSize(1, 1));
}

// Whether a stored thumbnail is large enough to scale down as asked. One smaller than its square
// on both sides is the whole picture at full size, so nothing larger exists.
bool covers(QSize stored, ThumbnailFlavor flavor, QSize pixelSize, Qt::AspectRatioMode mode)
{
    if (std::max(stored.width(), stored.height()) < flavorPixels(flavor))
        return true;
    // The mode matters: for a 100 × 100 tile a stored 128 × 96 is enough when fitted (100 × 75)
    // but not when expanded (133 × 100).
    const QSize scaled = stored.scaled(pixelSize, mode);
    return scaled.width() <= stored.width() && scaled.height() <= stored.height();
}

QImage toPaintable(const vips::VImage& decoded)
{
    vips::VImage image = decoded;
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB)
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.format() != VIPS_FORMAT_UCHAR)
        image = image.cast(VIPS_FORMAT_UCHAR);
    // Grey is repeated into three bands and a second band is kept as alpha, so one band becomes
    // three and two become four. The QImage formats below need exactly three or four.
    if (image.bands() < 3) {
        const vips::VImage grey = image.extract_band(0);
        const vips::VImage rgb = vips::VImage::bandjoin({grey, grey, grey});
        image = image.bands() == 2 ? rgb.bandjoin(image.extract_band(1)) : rgb;
    } else if (image.bands() > 4) {
        image = image.extract_band(0, vips::VImage::option()->set("n", 4));
    }
    const bool alpha = image.bands() == 4;
    size_t length = 0;
    void* pixels = image.write_to_memory(&length);
    // The view borrows the libvips buffer. Its rows are packed, so the stride is given: 101 RGB
    // pixels take 303 bytes, where QImage would assume rows padded to 304.
    const QImage view(static_cast<const uchar*>(pixels), image.width(), image.height(), image.width() * image.bands(),
                      alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // The target format always differs from the view's, so this makes a copy with its own pixels,
    // and the buffer can be freed after it.
    QImage paintable = view.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    g_free(pixels);
    return paintable;
}

// Callers pass sizes from wantedSize, which has already applied the aspect ratio; ignoring it here
// gives exactly that size, with no second rounding.
QImage scaledTo(const QImage& image, QSize size)
{
    return image.size() == size ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The thumbnail of the flavor to store, made from the EXIF thumbnail when that is large enough.
QImage makeFlavor(const ImageHeader& header, ThumbnailFlavor flavor)
{
    const int side = flavorPixels(flavor);
    const QSize size = wantedSize(header.uprightSize(), QSize(side, side), Qt::KeepAspectRatio);
    // For a 4000 × 3000 picture the sizes needed are 128 × 96 and 256 × 192, so an embedded 160 ×
    // 120 can serve Normal but not Large.
    if (const std::optional<vips::VImage> embedded = embeddedThumbnail(header, size))
        return scaledTo(toPaintable(*embedded), size);
    return toPaintable(decodeThumbnail(header, side));
}

// libvips reads BMP only through ImageMagick, which is never loaded; Qt's own reader takes it.
// Such a file is small and rare enough to skip the shared cache.
QImage bmpTile(const QString& path, QSize pixelSize, Qt::AspectRatioMode mode)
{
    QFile file(path);
    const std::unique_ptr<QImageReader> reader =
        file.open(QIODevice::ReadOnly) ? acceptedPictureReader(&file) : nullptr;
    // Qt may be able to read other formats too, but what the header reader refused stays refused
    // unless it is a BMP.
    if (!reader || reader->format() != "bmp")
        throw UnknownImageFormat("Not a JPEG, PNG, WebP, GIF or BMP picture: " + path.toStdString());
    const QSize size = reader->size();
    // Multiplied in 64 bits, as 50000 × 50000 already overflows an int. This has to come before
    // read(), which allocates the pixels.
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxDecodablePixels)
        throw UndecodableImage("Cannot decode " + path.toStdString());
    reader->setScaledSize(wantedSize(size, pixelSize, mode));
    const QImage image = reader->read();
    if (image.isNull())
        throw UndecodableImage("Cannot decode " + path.toStdString() + ": " + reader->errorString().toStdString());
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

} // namespace

QImage tileThumbnail(const QString& path, QSize pixelSize, Qt::AspectRatioMode mode, const SharedThumbnails& shared)
{
    const QFileInfo file(QFileInfo(path).absoluteFilePath());
    // For a picture inside the cache both the lookup and the store are skipped, and it is decoded
    // directly.
    const bool shareable = !shared.holds(file.absoluteFilePath());
    if (shareable) {
        for (ThumbnailFlavor flavor : kFlavors) {
            const QImage stored = shared.find(file, flavor);
            if (!stored.isNull() && covers(stored.size(), flavor, pixelSize, mode))
                return scaledTo(stored.convertToFormat(stored.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                                 : QImage::Format_RGB32),
                                wantedSize(stored.size(), pixelSize, mode));
        }
    }

    std::optional<ImageHeader> read;
    try {
        read = readImageHeader(file.absoluteFilePath());
    } catch (const UnknownImageFormat&) {
        // Throws again for anything but a BMP.
        return bmpTile(file.absoluteFilePath(), pixelSize, mode);
    }
    const ImageHeader& header = *read;
    const QSize upright = header.uprightSize();
    const QSize wanted = wantedSize(upright, pixelSize, mode);
    for (ThumbnailFlavor flavor : kFlavors) {
        const int side = flavorPixels(flavor);
        // For a 200 × 150 tile of a 4000 × 3000 picture, Normal (128 × 96) is passed over, and
        // Large (256 × 192) is made, stored and scaled down. A 100 × 80 picture keeps its size in
        // either flavor, so Normal serves it at any tile size.
        const QSize flavorSize = wantedSize(upright, QSize(side, side), Qt::KeepAspectRatio);
        if (!shareable || flavorSize.width() < wanted.width() || flavorSize.height() < wanted.height())
            continue;
        const QImage made = makeFlavor(header, flavor);
        // The result is ignored on purpose: without a usable cache the tile is still shown, only
        // made again next time.
        shared.store(file, flavor, made);
        return scaledTo(made, wanted);
    }
    // Reached when the tile needs more pixels than Large holds or the cache must not be used;
    // nothing is stored.
    return toPaintable(decodeUpright(header, wanted, VIPS_KERNEL_LANCZOS3, Metadata::NotNeeded));
}

} // namespace kv::core::images
