/*
 * Makes the reduced JPEG copy and the thumbnail of a photo, and answers questions about its size
 * and type. The coroutines pass the blocking work to free functions through core::onWorker, and
 * these read the header, compute a target size from the upright dimensions, then decode and
 * encode. Copies are written to paths from the PreparationContext, which records them so that
 * cleanupTempFiles can delete them later. Failures of a copy or a thumbnail are logged and
 * rethrown as DistributionError, while an unreadable size becomes 0 by 0.
 */
#include "features/distribution/domain/services/photo_compression_service.h"

#include "core/images/image_decoding.h"
#include "core/images/jpeg_encoding.h"
#include "core/logging/log_categories.h"
#include "core/utils/temporary_folders.h"
#include "core/utils/worker.h"
#include "features/distribution/domain/distribution_errors.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kv::distribution {
namespace {

// In bytes, 20,971,520. The comparison in copyPlan is strict, so a file of exactly this size still
// gets the milder plan.
constexpr int64_t kLargePhoto = 20LL * 1024 * 1024;

// Rounds first and clamps after, so the result cannot leave the range by rounding.
int roundedClamped(double value, int low, int high)
{
    return std::clamp(int(std::lround(value)), low, high);
}

// "/a/cat.JPG" gives "jpg". When the only dot is in a folder name, the result contains a slash and
// matches none of the known types.
QString extensionOf(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1).toLower();
}

// Decodes upright at `size` with nearest-neighbour sampling and encodes as JPEG.
QByteArray encodedAt(const core::images::ImageHeader& header, QSize size, int quality)
{
    return core::images::encodeJpeg(core::images::decodeUpright(header, size, VIPS_KERNEL_NEAREST), quality);
}

// Only UndecodableImage is translated; other exceptions pass through unchanged. The decoder's own
// text goes to the log, while the error carries the caller's message and the short problem.
core::images::ImageHeader headerOrFail(const QString& path, const char* message, const char* problem)
{
    try {
        return core::images::readImageHeader(path);
    } catch (const core::images::UndecodableImage& e) {
        qCWarning(lcDistribution).noquote() << QString::fromUtf8(e.what());
        throw DistributionError(QString::fromLatin1(message), {}, QString::fromLatin1(problem));
    }
}

// Worker thread: the copy's bytes written to `target`.
void writeCopy(const QString& source, const QString& target, PhotoCompressionService::CopyPlan plan)
{
    // The header is read before the size is chosen, because the plan holds only a limit for the
    // longer side and the proportions come from the picture.
    const core::images::ImageHeader header = headerOrFail(source, "Failed to decode image", "could not decode the image");
    const QByteArray bytes =
        encodedAt(header, PhotoCompressionService::copySize(header.uprightSize(), plan.longerSide), plan.quality);
    core::writeTemporaryCopyOrThrow(target, bytes);
}

QByteArray makeThumbnail(const QString& source)
{
    const core::images::ImageHeader header = headerOrFail(source, "Failed to decode image for thumbnail",
                                                                "could not decode the image for its thumbnail");
    return encodedAt(header, PhotoCompressionService::thumbnailSize(header.uprightSize()),
                     PhotoCompressionService::kThumbnailQuality);
}

// An exception here means only that the size is unknown, so it does not fail the caller.
QSize dimensionsOf(const QString& path)
{
    try {
        return core::images::readImageHeader(path).uprightSize();
    } catch (const std::exception&) {
        return QSize(0, 0);
    }
}

} // namespace

// With a base width of 2048 and quality 80, a large file gets quality 56 and limit 1600 (1638
// clamped), and a smaller one gets quality 72 and limit 1946.
PhotoCompressionService::CopyPlan PhotoCompressionService::copyPlan(int64_t bytes, int baseWidth, int baseQuality)
{
    if (bytes > kLargePhoto)
        return CopyPlan{roundedClamped(baseQuality * 0.7, 20, 80), roundedClamped(baseWidth * 0.8, 600, 1600)};
    return CopyPlan{roundedClamped(baseQuality * 0.9, 30, 95), roundedClamped(baseWidth * 0.95, 800, 2048)};
}

QSize PhotoCompressionService::copySize(QSize upright, int longerSide)
{
    const int width = upright.width();
    const int height = upright.height();
    if (width <= longerSide && height <= longerSide)
        return upright;
    // Tries the width as the longer side first. With a limit of 1600, 4000 by 3000 gives a height
    // of 1200 and the copy is 1600 by 1200. For 3000 by 4000 the height would be 2133, above the
    // limit, so the height becomes 1600 and the width 1200.
    const int scaledHeight = int(std::lround(double(longerSide) * height / width));
    // A very flat picture could round to a height of 0: 10000 by 2 at a limit of 1600 gives 0.32.
    // The lower bound of 1 keeps the size valid.
    if (scaledHeight <= longerSide)
        return QSize(longerSide, std::max(1, scaledHeight));
    return QSize(std::max(1, int(std::lround(double(longerSide) * width / height))), longerSide);
}

// 4000 by 3000 becomes 300 by 225, and a small 150 by 100 grows to 300 by 200. As in copySize, the
// shorter side is at least 1.
QSize PhotoCompressionService::thumbnailSize(QSize upright)
{
    const int width = upright.width();
    const int height = upright.height();
    if (width >= height)
        return QSize(kThumbnailSide, std::max(1, int(std::lround(double(kThumbnailSide) * height / width))));
    return QSize(std::max(1, int(std::lround(double(kThumbnailSide) * width / height))), kThumbnailSide);
}

// The context is held by value in the coroutine, so its folder outlasts the wait for the worker.
QCoro::Task<QString> PhotoCompressionService::compressPhoto(QString path, std::shared_ptr<PreparationContext> context)
{
    try {
        const core::PerformanceSettings settings = co_await context->settings();
        const CopyPlan plan = copyPlan(QFileInfo(path).size(), settings.maxImageWidth.value_or(kDefaultBaseWidth),
                                       settings.imageCompressionQuality.value_or(kDefaultBaseQuality));
        const QString target = context->newCopyPath();
        co_await core::onWorker(writeCopy, path, target, plan);
        // Recorded only once the file is written, so a failed attempt leaves no entry in the
        // context's list.
        context->keep(target);
        co_return target;
    } catch (...) {
        const QString cause = errorTextForm(std::current_exception());
        qCWarning(lcDistribution).noquote() << QStringLiteral("Compression failed for ") + path + QStringLiteral(": ") + cause;
        throw DistributionError(QStringLiteral("Failed to compress photo: ") + cause, {},
                                problemOf(std::current_exception(), QStringLiteral("could not make its copy")));
    }
}

QCoro::Task<QByteArray> PhotoCompressionService::generateThumbnail(QString path)
{
    try {
        co_return co_await core::onWorker(makeThumbnail, path);
    } catch (...) {
        const QString cause = errorTextForm(std::current_exception());
        qCWarning(lcDistribution).noquote() << QStringLiteral("Thumbnail failed for ") + path + QStringLiteral(": ") + cause;
        throw DistributionError(QStringLiteral("Failed to generate thumbnail: ") + cause, {},
                                problemOf(std::current_exception(), QStringLiteral("could not make its thumbnail")));
    }
}

// Throws nothing for an undecodable file; callers must be ready for 0 by 0.
QCoro::Task<QSize> PhotoCompressionService::getImageDimensions(QString path)
{
    co_return co_await core::onWorker(dimensionsOf, path);
}

QString PhotoCompressionService::getMimeType(const QString& path)
{
    const QString extension = extensionOf(path);
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

bool PhotoCompressionService::isValidImageFile(const QString& path)
{
    const QString extension = extensionOf(path);
    return extension == QLatin1String("jpg") || extension == QLatin1String("jpeg") || extension == QLatin1String("png")
        || extension == QLatin1String("webp");
}

// Files that are already gone are skipped without a warning.
void PhotoCompressionService::cleanupTempFiles(PreparationContext& context)
{
    for (const QString& path : context.tempFiles()) {
        if (!QFileInfo::exists(path))
            continue;
        if (QFile::remove(path))
            qCDebug(lcDistribution).noquote() << "Deleted temporary copy " + path;
        else
            qCWarning(lcDistribution).noquote() << "Could not delete temporary copy " + path;
    }
    // Cleared after the loop, since the loop walks the context's own set by reference. A copy that
    // could not be deleted is forgotten as well and is left to the removal of the context's
    // folder.
    context.forgetTempFiles();
}

} // namespace kv::distribution
