// The image operations that prepare a distribution photo: a smaller JPEG copy, a thumbnail,
// the pixel size, and the type by the file's extension. Decoding, scaling and encoding run on
// worker threads (one picture per job); the coroutines wait for them on the UI thread.
#pragma once

#include "features/distribution/domain/services/preparation_context.h"

#include <QByteArray>
#include <QCoroTask>
#include <QSize>
#include <QString>

#include <cstdint>

namespace kv::distribution {

class PhotoCompressionService {
public:
    static constexpr int kThumbnailSide = 300;
    static constexpr int kThumbnailQuality = 80;
    // The base width and quality of a copy when the performance settings name none.
    static constexpr int kDefaultBaseWidth = 2048;
    static constexpr int kDefaultBaseQuality = 85;

    // JPEG quality and longer-side limit of a copy, by the source's size in bytes and the base
    // width and quality of the settings: over 20 MB quality × 0.7 (20 to 80) and limit × 0.8
    // (600 to 1600), else quality × 0.9 (30 to 95) and limit × 0.95 (800 to 2048).
    struct CopyPlan {
        int quality = 0;
        int longerSide = 0;
        bool operator==(const CopyPlan&) const = default;
    };
    static CopyPlan copyPlan(int64_t bytes, int baseWidth, int baseQuality);
    // The copy's size: unchanged when both sides are within the limit, else scaled to it.
    static QSize copySize(QSize upright, int longerSide);
    // Longer side 300, the other in proportion (also enlarging).
    static QSize thumbnailSize(QSize upright);

    // The copy, written into the context's folder and kept by it; throws DistributionError
    // "Failed to compress photo: ..." when it cannot be made.
    static QCoro::Task<QString> compressPhoto(QString path, std::shared_ptr<PreparationContext> context);
    // JPEG bytes; throws DistributionError "Failed to generate thumbnail: ...".
    static QCoro::Task<QByteArray> generateThumbnail(QString path);
    // The upright pixel size, or 0 by 0 when the file does not decode.
    static QCoro::Task<QSize> getImageDimensions(QString path);

    // By the text after the last "." of the path, lower-cased: "image/png", "image/webp", else
    // "image/jpeg".
    static QString getMimeType(const QString& path);
    // "jpg", "jpeg", "png" and "webp" only.
    static bool isValidImageFile(const QString& path);
    // Deletes the context's copies (each failure logged, none stopping the others) and forgets them.
    static void cleanupTempFiles(PreparationContext& context);
};

} // namespace kv::distribution
