/*
 * Prepares photos for upload, singly, in batches, or in batches with one second attempt. Each
 * photo is checked by extension and file kind, then compressed, given a thumbnail, measured and
 * sent for face recognition, and the outcome is a PhotoProcessingResult. An error during that
 * preparation becomes a failed result, so one bad photo does not stop its batch. Batches run in
 * chunks whose photos are in progress together, and all of them share one PreparationContext.
 * Clean-up is a separate call, because successful results point at the copies the context holds.
 */
#include "features/distribution/domain/services/upload_manager.h"

#include "core/logging/log_categories.h"
#include "core/services/image_upload_service.h"
#include "core/utils/date_time.h"
#include "core/utils/user_file.h"
#include "features/distribution/domain/distribution_errors.h"
#include "features/distribution/domain/entities/distribution_ids.h"
#include "features/distribution/domain/services/face_data_converter.h"
#include "features/distribution/domain/services/photo_compression_service.h"
#include "features/distribution/domain/upload_limits.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <chrono>
#include <vector>

namespace kv::distribution {
namespace {

using namespace std::chrono_literals;

// The path stays in the result because processWithRetry picks the files for its second round from
// it.
PhotoProcessingResult failed(const QString& file, QString error, QString problem)
{
    return PhotoProcessingResult{
        .success = false, .photoData = std::nullopt, .error = std::move(error), .filePath = file, .problem = std::move(problem)};
}

QString refusalProblem(const core::UserFileRefusal& refusal)
{
    switch (refusal.kind) {
    case core::UserFileRefusal::Kind::missing:
        return QStringLiteral("the file no longer exists");
    case core::UserFileRefusal::Kind::notRegular:
        return QStringLiteral("not a regular file");
    case core::UserFileRefusal::Kind::tooLarge:
        return QStringLiteral("the file is too large");
    case core::UserFileRefusal::Kind::unreadable:
        return QStringLiteral("the file cannot be read");
    }
    // Reached only by a value outside the listed kinds. With no default label, a compiler that
    // checks switches can report a newly added kind.
    return QStringLiteral("the file cannot be read");
}

// A coroutine with its parameters by value: its frame owns the service and the path while the
// request runs, independently of the lambda that started it.
QCoro::Task<FaceRecognitionResponse> recognize(FaceRecognitionApiService service, QString path)
{
    co_return co_await service.recognizeFaces(path);
}

// The faces of the uploaded file, or none: face recognition never fails a photo.
QCoro::Task<FaceData> facesOf(QString fileToUpload, int64_t sourceBytes, std::shared_ptr<PreparationContext> context)
{
    // The limit follows the size of the source, although the file sent is usually the smaller
    // copy.
    const std::optional<std::chrono::seconds> limit = upload_limits::faceRecognitionLimit(sourceBytes);
    if (!limit) {
        qCInfo(lcDistribution).noquote() << "Face recognition skipped for a file of 20 MB or more: " + fileToUpload;
        co_return FaceData{};
    }
    FaceRecognitionResponse response;
    try {
        const FaceRecognitionApiService service = context->faceService();
        response = co_await core::withTimeout<FaceRecognitionResponse>(
            [service, fileToUpload] { return recognize(service, fileToUpload); }, *limit,
            QStringLiteral("Face recognition timeout"), context->sleep());
    } catch (...) {
        // A timeout or any other exception is turned into an unsuccessful answer, so both kinds of
        // failure take the same path below.
        response = FaceRecognitionResponse::failed(errorTextForm(std::current_exception()));
    }
    // A successful answer without results also counts as no face data, and is logged as "Unknown
    // error" when it carries no error text.
    if (response.success && !response.results.isEmpty())
        co_return FaceDataConverter::convertApiResponseToFaceData(response);
    qCInfo(lcDistribution).noquote() << "No face data for " + fileToUpload + ": " + response.error.value_or(QStringLiteral("Unknown error"));
    co_return FaceData{};
}

QCoro::Task<PhotoProcessingResult> prepare(QString file, std::shared_ptr<PreparationContext> context)
{
    const int64_t sourceBytes = core::ImageUploadService::getImageFileSize(file);
    QString fileToUpload = file;
    bool compressed = false;
    try {
        // The assignment happens only when compression completes. After a failure the path still
        // names the original and `compressed` stays false, so the steps below work on the original
        // file.
        fileToUpload = co_await PhotoCompressionService::compressPhoto(file, context);
        compressed = true;
    } catch (...) {
        qCWarning(lcDistribution).noquote() << "Compression failed, using original: " + errorTextForm(std::current_exception());
    }
    // Not caught here: a photo whose thumbnail cannot be made is failed by processPhoto. This is
    // where an undecodable original ends, after its compression has failed too.
    const QByteArray thumbnail = co_await PhotoCompressionService::generateThumbnail(fileToUpload);
    // Measured again, since the file to upload may now be the copy; the source's size is kept
    // separately as originalSize.
    const int64_t uploadBytes = core::ImageUploadService::getImageFileSize(fileToUpload);
    const QSize dimensions = co_await PhotoCompressionService::getImageDimensions(fileToUpload);
    const FaceData faces = co_await facesOf(fileToUpload, sourceBytes, context);
    // Taken from the source path, so "/a/b/cat.png" is shown as "cat.png" and not under the copy's
    // generated name.
    const QString name = file.section(QLatin1Char('/'), -1);
    PhotoData data{
        .id = newPhotoId(),
        .name = name,
        .file = fileToUpload,
        .thumbnailBytes = thumbnail,
        .size = uploadBytes,
        .mimeType = PhotoCompressionService::getMimeType(file),
        .metadata = ValueMap{{Value("width"), Value(dimensions.width())},
                             {Value("height"), Value(dimensions.height())},
                             {Value("originalName"), Value(name)},
                             {Value("uploadedAt"), Value(core::DateTime::now().toIsoString())},
                             {Value("originalSize"), Value(sourceBytes)},
                             {Value("compressed"), Value(compressed)}},
        .faceDetections = faces.faceDetections,
        .faceEmbeddings = faces.faceEmbeddings,
    };
    co_return PhotoProcessingResult{.success = true, .photoData = std::move(data), .error = std::nullopt, .filePath = file};
}

// Starts from zero and an empty list, so it can be run on a merged batch as well. A failed result
// without an error text raises the count but adds no line.
void count(BatchProcessingResult& batch)
{
    batch.failedCount = 0;
    batch.errors.clear();
    for (const PhotoProcessingResult& result : batch.results) {
        if (result.success)
            continue;
        ++batch.failedCount;
        if (result.error)
            batch.errors << result.filePath + QStringLiteral(": ") + *result.error;
    }
}

} // namespace

// The index counts from 0 and serves, like the count, only the log line.
QCoro::Task<PhotoProcessingResult> UploadManager::processPhoto(QString file, int index, int count,
                                                               std::shared_ptr<PreparationContext> context)
{
    qCDebug(lcDistribution).noquote() << QStringLiteral("Preparing photo %1/%2: %3").arg(index + 1).arg(count).arg(file);
    // The extension test comes first because it needs only the path and does not touch the file.
    if (!PhotoCompressionService::isValidImageFile(file))
        co_return failed(file, QStringLiteral("Invalid image file type"), QStringLiteral("not a JPEG, PNG or WebP file"));
    // Before anything is read: a FIFO or a device would hold a worker for ever.
    if (const auto refusal = core::checkUserFile(file, core::kMaxPictureFileBytes)) {
        co_return failed(file,
                         refusal->kind == core::UserFileRefusal::Kind::missing ? QStringLiteral("File does not exist")
                                                                               : refusal->message,
                         refusalProblem(*refusal));
    }
    try {
        co_return co_await prepare(file, context);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        co_return failed(file, errorTextForm(error), problemOf(error, QStringLiteral("could not be prepared")));
    }
}

QCoro::Task<BatchProcessingResult> UploadManager::processBatch(QStringList files, std::shared_ptr<PreparationContext> context)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    const core::PerformanceSettings settings = co_await context->settings();
    // At least 1, because a step of 0 would keep the loop below from advancing.
    const int chunk = std::max(1, settings.maxConcurrentFileProcessing.value_or(kDefaultChunk));
    const std::chrono::milliseconds pause(settings.operationDelayMs.value_or(kDefaultChunkPauseMs));
    BatchProcessingResult batch;
    const int total = int(files.size());
    for (int start = 0; start < total; start += chunk) {
        std::vector<QCoro::Task<PhotoProcessingResult>> running;
        const int end = std::min(total, start + chunk);
        // A QCoro task starts running as soon as it is created, so this loop sets the whole chunk
        // going before the first result is awaited.
        for (int i = start; i < end; ++i)
            running.push_back(processPhoto(files[i], i, total, context));
        // Awaited in the order of the files, so the results keep that order whichever photo
        // finishes first. The next chunk waits for the slowest photo of this one.
        for (QCoro::Task<PhotoProcessingResult>& task : running)
            batch.results.append(co_await std::move(task));
        // No pause after the last chunk: 7 files in chunks of 3 run as 3, 3 and 1 with two pauses.
        if (settings.enableThrottling && end < total)
            co_await core::sleepOn(context->sleep(), pause);
    }
    count(batch);
    batch.elapsedMs = stopwatch.elapsed();
    co_return batch;
}

// Runs the batch, then gives the failed files one more round. The result of the first round is
// returned as it is when nothing failed or none of the failed files exists any longer.
QCoro::Task<BatchProcessingResult> UploadManager::processWithRetry(QStringList files, std::shared_ptr<PreparationContext> context)
{
    BatchProcessingResult first = co_await processBatch(files, context);
    if (first.failedCount == 0)
        co_return first;
    QStringList again;
    for (const PhotoProcessingResult& result : first.results) {
        if (!result.success && QFileInfo::exists(result.filePath))
            again << result.filePath;
    }
    if (again.isEmpty())
        co_return first;
    co_await core::sleepOn(context->sleep(), 2s);
    const BatchProcessingResult second = co_await processBatch(again, context);
    BatchProcessingResult combined;
    // Successes of the first round come first and the second round's results follow, so the input
    // order is not kept: if B fails among A, B and C, the list reads A, C, B.
    for (const PhotoProcessingResult& result : first.results) {
        if (result.success)
            combined.results.append(result);
    }
    combined.results.append(second.results);
    count(combined);
    // Must follow count(), which fills the errors from the merged results; this replaces them with
    // the lists of both rounds.
    combined.errors = first.errors + second.errors;
    // The sum of the two rounds' own times; the two seconds between them are not included.
    combined.elapsedMs = first.elapsedMs + second.elapsedMs;
    co_return combined;
}

// Call it only when the uploads are done with the files: a compressed photo's `file` names a copy
// that this deletes.
void UploadManager::cleanupAfterProcessing(PreparationContext& context)
{
    PhotoCompressionService::cleanupTempFiles(context);
}

} // namespace kv::distribution
