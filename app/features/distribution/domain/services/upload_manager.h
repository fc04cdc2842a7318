// Prepares picked files for a distribution: validates each, makes its JPEG copy and
// thumbnail, measures it and, below 20 MB, asks the face service. Files are prepared a chunk
// at a time (the performance settings' maxConcurrentFileProcessing), with an optional pause
// between chunks; files that failed and still exist get one more pass 2 seconds later.
#pragma once

#include "features/distribution/domain/entities/face_data.h"
#include "features/distribution/domain/services/preparation_context.h"
#include "kavisto/channels/value.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace kv::distribution {

// A prepared photo, as the repository stores it.
struct PhotoData {
    QString id;
    // The source file's name: its path after the last "/".
    QString name;
    // The file to upload: the compressed copy, or the source itself when compression failed.
    QString file;
    QByteArray thumbnailBytes;
    // Bytes of the file to upload.
    int64_t size = 0;
    // By the source file's extension, also when the file to upload is the JPEG copy.
    QString mimeType;
    // "width", "height", "originalName", "uploadedAt", "originalSize", "compressed".
    ValueMap metadata;
    FaceDetections faceDetections;
    FaceEmbeddings faceEmbeddings;
};

struct PhotoProcessingResult {
    bool success = false;
    std::optional<PhotoData> photoData;
    std::optional<QString> error;
    QString filePath;
    // What went wrong as the user reads it ("could not decode the image for its thumbnail"):
    // no path, no text forms. Set with `error`.
    std::optional<QString> problem;
};

struct BatchProcessingResult {
    QList<PhotoProcessingResult> results;
    int failedCount = 0;
    int64_t elapsedMs = 0;
    // "<filePath>: <error>" per failed result.
    QStringList errors;
};

class UploadManager {
public:
    // A chunk's size and the pause between chunks when the performance settings name none.
    static constexpr int kDefaultChunk = 3;
    static constexpr int kDefaultChunkPauseMs = 100;

    static QCoro::Task<BatchProcessingResult> processWithRetry(QStringList files, std::shared_ptr<PreparationContext> context);
    static QCoro::Task<BatchProcessingResult> processBatch(QStringList files, std::shared_ptr<PreparationContext> context);
    // Never throws: every error becomes a failed result.
    static QCoro::Task<PhotoProcessingResult> processPhoto(QString file, int index, int count,
                                                           std::shared_ptr<PreparationContext> context);
    // Deletes the context's copies; other contexts' copies stay.
    static void cleanupAfterProcessing(PreparationContext& context);
};

} // namespace kv::distribution
