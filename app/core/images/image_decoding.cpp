#include "core/images/image_decoding.h"

#include "core/images/vips_runtime.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <string>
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
        if (!vips_foreign_find_load_source(source.get_source())) {
            vips_error_clear();
            throw UnknownImageFormat("Not a picture: " + quoted(path));
        }
        const vips::VImage image = vips::VImage::new_from_source(source, "",
                                                                 vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        header.storedSize = QSize(image.width(), image.height());
        header.orientation = std::clamp(vips_image_get_orientation(image.get_image()), 1, 8);
        if (image.get_typeof(VIPS_META_LOADER) != 0)
            header.loader = QString::fromUtf8(image.get_string(VIPS_META_LOADER));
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

vips::VImage decodeUpright(const ImageHeader& header, QSize uprightSize, VipsKernel kernel)
{
    ensureVipsStarted();
    if (uprightSize.isEmpty())
        throw std::invalid_argument("decodeUpright: empty target size");
    const QSize target = swapsSides(header.orientation) ? uprightSize.transposed() : uprightSize;
    try {
        vips::VImage image = vips::VImage::new_from_source(openSource(header.path), "", loadOptions(header, target));
        // The file may have been replaced since its header was read.
        if (qint64(image.width()) * image.height() > kMaxDecodablePixels)
            throw UndecodableImage("Too many pixels to decode in " + quoted(header.path));
        if (image.width() != target.width() || image.height() != target.height()) {
            image = image.resize(double(target.width()) / image.width(),
                                 vips::VImage::option()
                                     ->set("vscale", double(target.height()) / image.height())
                                     ->set("kernel", kernel));
        }
        // Decoded here, in this job's thread; the small result also gives the rotation the
        // random access it needs.
        image = image.copy_memory();
        return image.autorot();
    } catch (const vips::VError& error) {
        throw UndecodableImage("Cannot decode " + quoted(header.path) + ": " + lastVipsError(error));
    }
}

vips::VImage decodeThumbnail(const ImageHeader& header, int side)
{
    ensureVipsStarted();
    try {
        return vips::VImage::thumbnail_source(openSource(header.path), side,
                                              vips::VImage::option()->set("height", side)->set("size", VIPS_SIZE_DOWN))
            .copy_memory();
    } catch (const vips::VError& error) {
        throw UndecodableImage("Cannot decode " + quoted(header.path) + ": " + lastVipsError(error));
    }
}

} // namespace kv::core::images
