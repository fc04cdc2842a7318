#include "core/images/image_decoding.h"

#include "core/images/jpeg_dc_image.h"
#include "core/images/vips_runtime.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kv::core::images {
namespace {

std::string lastVipsError(const vips::VError& error)
{
    std::string text = error.what();
    vips_error_clear();
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text.empty() ? std::string("damaged data") : text;
}

std::string quoted(const QString& path)
{
    return '"' + path.toStdString() + '"';
}

vips::VSource openSource(const QString& path)
{
    // A source, not a file name: libvips would read "[...]" at the end of a name as options.
    return vips::VSource::new_from_file(QFile::encodeName(path).constData());
}

bool swapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// The largest load-time shrink (1, 2, 4 or 8) that keeps the picture at least `target`.
int shrinkOnLoad(QSize stored, QSize target)
{
    for (int factor : {8, 4, 2}) {
        const int width = (stored.width() + factor - 1) / factor;
        const int height = (stored.height() + factor - 1) / factor;
        if (width >= target.width() && height >= target.height())
            return factor;
    }
    return 1;
}

vips::VOption* loadOptions(const ImageHeader& header, QSize storedTarget)
{
    vips::VOption* options = vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL);
    const int shrink = shrinkOnLoad(header.storedSize, storedTarget);
    if (shrink == 1)
        return options;
    if (header.loader.startsWith(QLatin1String("jpegload")))
        return options->set("shrink", shrink);
    if (header.loader.startsWith(QLatin1String("webpload")))
        return options->set("scale", 1.0 / shrink);
    return options;
}

// How many full-size planes a JPEG's samples make, by its chroma subsampling (4:2:0 has a
// quarter of the samples in each of its two chroma planes).
double jpegPlanes(const vips::VImage& image)
{
    const int bands = image.bands();
    if (bands < 3 || image.get_typeof("jpeg-chroma-subsample") == 0)
        return bands;
    const std::string_view subsampling = image.get_string("jpeg-chroma-subsample");
    const double chroma = subsampling == "4:2:0" ? 0.25 : subsampling == "4:2:2" ? 0.5 : 1.0;
    return 1 + 2 * chroma + (bands - 3);
}

// The size libvips' thumbnail gives a picture of `upright` size fitted into `side` × `side`,
// never enlarged.
QSize thumbnailSize(QSize upright, int side)
{
    const double shrink = std::max({1.0, double(upright.width()) / side, double(upright.height()) / side});
    return QSize(std::max(1, int(std::lround(upright.width() / shrink))),
                 std::max(1, int(std::lround(upright.height() / shrink))));
}

// `image` as loaded, resampled with `kernel` to exactly `target` (as stored); not computed yet.
vips::VImage resized(vips::VImage image, QSize target, VipsKernel kernel)
{
    if (image.width() == target.width() && image.height() == target.height())
        return image;
    return image.resize(double(target.width()) / image.width(),
                        vips::VImage::option()->set("vscale", double(target.height()) / image.height())->set("kernel", kernel));
}

// `image` as loaded, resampled with `kernel` to exactly `target` (as stored), then turned upright.
vips::VImage resizedUpright(vips::VImage image, QSize target, VipsKernel kernel)
{
    // Decoded here, in this job's thread; the small result also gives the rotation the random
    // access it needs.
    return resized(std::move(image), target, kernel).copy_memory().autorot();
}

// A progressive JPEG that can shrink by 8 while it loads is read from its DC values alone: the
// JPEG decoder would first hold every coefficient of the picture at full size. The picture only
// ever shrinks from there, as after libvips' own shrink-on-load, and carries only the orientation
// of the file's metadata.
std::optional<vips::VImage> dcEighth(const ImageHeader& header, QSize storedTarget)
{
    if (!header.interlaced || !header.loader.startsWith(QLatin1String("jpegload"))
        || header.storedSize.width() / 8 < storedTarget.width() || header.storedSize.height() / 8 < storedTarget.height())
        return std::nullopt;
    std::optional<vips::VImage> image = jpegDcImage(header.path);
    if (image)
        image->set(VIPS_META_ORIENTATION, header.orientation);
    return image;
}

enum class Residence { Memory, Stream };

vips::VImage uprightAt(const ImageHeader& header, QSize uprightSize, VipsKernel kernel, Metadata metadata,
                       Residence residence)
{
    ensureVipsStarted();
    if (uprightSize.isEmpty())
        throw std::invalid_argument("decoding to an empty size");
    const QSize target = swapsSides(header.orientation) ? uprightSize.transposed() : uprightSize;
    try {
        const std::optional<vips::VImage> eighth =
            metadata == Metadata::NotNeeded ? dcEighth(header, target) : std::nullopt;
        vips::VImage image =
            eighth ? *eighth : vips::VImage::new_from_source(openSource(header.path), "", loadOptions(header, target));
        // The file may have been replaced since its header was read.
        if (qint64(image.width()) * image.height() > kMaxDecodablePixels)
            throw UndecodableImage("Too many pixels to decode in " + quoted(header.path));
        if (residence == Residence::Stream && header.orientation == 1)
            return resized(std::move(image), target, kernel);
        return resizedUpright(std::move(image), target, kernel);
    } catch (const vips::VError& error) {
        throw UndecodableImage("Cannot decode " + quoted(header.path) + ": " + lastVipsError(error));
    }
}

} // namespace

QSize ImageHeader::uprightSize() const
{
    return swapsSides(orientation) ? storedSize.transposed() : storedSize;
}

ImageHeader readImageHeader(const QString& path)
{
    ensureVipsStarted();
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        throw UndecodableImage("Cannot read " + quoted(path));
    ImageHeader header;
    header.path = path;
    try {
        vips::VSource source = openSource(path);
        const char* loader = vips_foreign_find_load_source(source.get_source());
        if (!loader) {
            vips_error_clear();
            throw UnknownImageFormat("Not a picture: " + quoted(path));
        }
        if (!isAcceptedLoader(loader))
            throw UnknownImageFormat("Not a JPEG, PNG, WebP or GIF picture: " + quoted(path));
        const vips::VImage image = vips::VImage::new_from_source(source, "",
                                                                 vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        header.storedSize = QSize(image.width(), image.height());
        header.orientation = std::clamp(vips_image_get_orientation(image.get_image()), 1, 8);
        if (image.get_typeof(VIPS_META_LOADER) != 0)
            header.loader = QString::fromUtf8(image.get_string(VIPS_META_LOADER));
        header.interlaced = image.get_typeof("interlaced") != 0 && image.get_int("interlaced") != 0;
        if (header.interlaced && header.loader.startsWith(QLatin1String("jpegload")))
            header.wholePictureBytes = qint64(double(image.width()) * image.height() * jpegPlanes(image) * 2);
        if (image.get_typeof(VIPS_META_EXIF_NAME) != 0) {
            size_t length = 0;
            const void* exif = image.get_blob(VIPS_META_EXIF_NAME, &length);
            header.exif = QByteArray(static_cast<const char*>(exif), qsizetype(length));
        }
    } catch (const vips::VError& error) {
        throw UndecodableImage("Cannot decode " + quoted(path) + ": " + lastVipsError(error));
    }
    if (qint64(header.storedSize.width()) * header.storedSize.height() > kMaxDecodablePixels)
        throw UndecodableImage("Too many pixels to decode in " + quoted(path));
    return header;
}

vips::VImage decodeUpright(const ImageHeader& header, QSize uprightSize, VipsKernel kernel, Metadata metadata)
{
    return uprightAt(header, uprightSize, kernel, metadata, Residence::Memory);
}

vips::VImage streamUpright(const ImageHeader& header, QSize uprightSize, VipsKernel kernel)
{
    return uprightAt(header, uprightSize, kernel, Metadata::Kept, Residence::Stream);
}

vips::VImage decodeThumbnail(const ImageHeader& header, int side)
{
    ensureVipsStarted();
    try {
        const QSize upright = thumbnailSize(header.uprightSize(), side);
        const QSize stored = swapsSides(header.orientation) ? upright.transposed() : upright;
        // What the thumbnail operation does after its own shrink-on-load.
        if (const std::optional<vips::VImage> eighth = dcEighth(header, stored))
            return resizedUpright(*eighth, stored, VIPS_KERNEL_LANCZOS3);
        return vips::VImage::thumbnail_source(openSource(header.path), side,
                                              vips::VImage::option()->set("height", side)->set("size", VIPS_SIZE_DOWN))
            .copy_memory();
    } catch (const vips::VError& error) {
        throw UndecodableImage("Cannot decode " + quoted(header.path) + ": " + lastVipsError(error));
    }
}

} // namespace kv::core::images
