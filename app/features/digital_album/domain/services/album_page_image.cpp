#include "features/digital_album/domain/services/album_page_image.h"

#include "core/images/image_decoding.h"
#include "core/images/jpeg_encoding.h"
#include "core/utils/temporary_folders.h"

#include <QThreadPool>

#include <cmath>
#include <malloc.h>

namespace kv::digital_album {

QSize albumPageSize(QSize upright)
{
    const int width = upright.width();
    const int height = upright.height();
    if (std::max(width, height) <= kAlbumPageLongSide)
        return upright;
    if (width > height)
        return {kAlbumPageLongSide, std::max(1, int(std::lround(double(kAlbumPageLongSide) * height / width)))};
    return {std::max(1, int(std::lround(double(kAlbumPageLongSide) * width / height))), kAlbumPageLongSide};
}

namespace {

bool reduceIfLarge(const QString& path, const QString& copyPath)
{
    const core::images::ImageHeader header = core::images::readImageHeader(path);
    const QSize upright = header.uprightSize();
    const QSize target = albumPageSize(upright);
    // Decoded whole also when kept: a file that does not decode must not become a page.
    const vips::VImage image = core::images::decodeUpright(header, target, VIPS_KERNEL_CUBIC);
    if (target == upright)
        return false;
    const QByteArray jpeg = core::images::encodeJpeg(image, kAlbumPageQuality);
    core::writeTemporaryCopyOrThrow(copyPath, jpeg);
    return true;
}

// Hands the worker thread's freed decode buffers back to the system: each thread keeps its own
// heap, and a batch of large pictures would otherwise leave every one of them at its peak.
struct ReleaseFreedMemory {
    ~ReleaseFreedMemory() { malloc_trim(0); }
};

} // namespace

bool prepareAlbumPageImage(const QString& path, const QString& copyPath)
{
    const ReleaseFreedMemory release;
    return reduceIfLarge(path, copyPath);
}

QThreadPool* albumPageWorkers()
{
    static QThreadPool pool;
    return &pool;
}

} // namespace kv::digital_album
