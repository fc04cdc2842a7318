// The upload run: one file at a time, prepared, stored and appended, with a state after every
// step. A closed container stops publishing, but the run goes on storing its photos.
#include "features/distribution/presentation/bloc/distribution_bloc.h"

#include "core/logging/log_categories.h"
#include "core/utils/date_time.h"
#include "core/utils/path_names.h"
#include "features/distribution/domain/distribution_errors.h"
#include "features/distribution/domain/services/upload_manager.h"

#include <QFileInfo>

#include <exception>

namespace kv::distribution {
namespace {

using Loaded = distribution_state::DistributionLoaded;
using Failed = distribution_state::DistributionError;

constexpr int kListedErrors = 3;

// Five errors give "Upload failed: e1; e2; e3...", while exactly three are listed without the
// dots.
QString failureMessage(const QStringList& errors)
{
    if (errors.isEmpty())
        return QStringLiteral("No photos were uploaded successfully");
    QString message = QStringLiteral("Upload failed: ") + errors.mid(0, kListedErrors).join(QStringLiteral("; "));
    if (errors.size() > kListedErrors)
        message += QStringLiteral("...");
    return message;
}

// The index is zero-based and counts only the files that exist: if the first of three picked files
// is gone, the second is "Photo 1".
QString photoError(int index, const QString& error)
{
    return QStringLiteral("Photo %1: ").arg(index + 1) + error;
}

// Completes the handle once, whatever way the run ends.
class RunReport {
public:
    RunReport(std::shared_ptr<UploadRunHandle> handle, int files) : m_handle(std::move(handle)), m_files(files) {}
    // A copy would complete the handle when it is destroyed, with counts that are not final.
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;
    ~RunReport()
    {
        // Every file not stored counts as failed, also those never reached, so the failed count
        // can exceed the named failures: of 5 files with 3 stored and 1 failure named, it reports
        // 3 and 2.
        if (m_handle && !m_handle->isCompleted())
            m_handle->complete(UploadRunCounts{m_stored, m_files - m_stored, m_failures});
    }
    void stored() { ++m_stored; }
    void failed(const QString& path, const QString& problem)
    {
        m_failures.append(FailedPhoto{core::baseNameOf(path), problem});
    }

private:
    std::shared_ptr<UploadRunHandle> m_handle;
    int m_files = 0;
    int m_stored = 0;
    QList<FailedPhoto> m_failures;
};

} // namespace

QCoro::Task<void> DistributionBloc::onUploadPhotos(distribution_event::UploadPhotos event, Emitter& emit)
{
    // Declared before the first exit, so each way out, the early co_return included, completes the
    // handle through the destructor. Its total counts all picked files, missing ones too.
    RunReport report(event.run, int(event.filePaths.size()));
    const Loaded* loaded = loadedState();
    if (!loaded)
        co_return;
    const Loaded start = *loaded;
    const std::shared_ptr<DistributionRepository> repository = m_repository;
    const Options options = m_options;
    const bool startUploading = start.isUploading;

    QList<DistributionPhoto> uploaded;
    // The start state's list followed by this run's photos.
    const auto withUploaded = [&start, &uploaded]() {
        // `uploaded` is captured by reference, so each call sees the photos stored so far, while
        // the start state's own list is left unchanged.
        return start.distribution.copyWith({.photos = makePhotos(*start.distribution.photos + uploaded)});
    };
    const auto progress = [&](bool isUploading, double value) {
        return start.copyWith({.distribution = withUploaded(), .isUploading = isUploading, .uploadProgress = value});
    };

    emit(progress(true, 0.0));
    // Declared outside the try so the catch can clean up; it is still null when the run fails
    // before the context is made.
    std::shared_ptr<PreparationContext> run;
    try {
        QStringList files;
        for (const QString& path : event.filePaths) {
            // A missing file is reported here and then left out of n, so progress is spread over
            // the remaining files only.
            if (QFileInfo::exists(path))
                files << path;
            else
                report.failed(path, QStringLiteral("the file no longer exists"));
        }
        if (files.isEmpty()) {
            emit(Failed{QStringLiteral("No valid files found to upload")});
            co_return;
        }
        // All files share this one context, so a single cleanup deletes the copies of the whole
        // run.
        run = co_await PreparationContext::create(options.processing);
        const int n = int(files.size());
        QStringList errors;
        for (int i = 0; i < n; ++i) {
            // With 4 files, the second starts at p = 0.25, shows 0.26 while it is prepared and 0.5
            // once stored.
            const double p = double(i) / double(n);
            // The inner try confines an exception to its photo; the loop goes on with the next
            // one.
            try {
                emit(progress(startUploading, p + 0.01));
                co_await core::sleepOn(options.sleep, kFilePause);
                const BatchProcessingResult batch = co_await UploadManager::processWithRetry({files[i]}, run);
                // The batch holds one file. Should it bring no result, value(0) gives a default
                // one whose success is false, and the photo is reported with the fallback texts.
                const PhotoProcessingResult result = batch.results.value(0);
                if (result.success && result.photoData) {
                    emit(progress(true, p));
                    core::Result<QList<DistributionPhoto>> stored =
                        co_await repository->uploadPhotos(start.distribution.id, {*result.photoData});
                    if (stored.isValue()) {
                        uploaded += std::move(stored).value();
                        report.stored();
                        emit(progress(startUploading, double(i + 1) / double(n)));
                    } else {
                        // Two texts are kept per failure: the detailed one for the log and the
                        // error state, the plain one for the handle.
                        errors << photoError(i, stored.failure()->message());
                        report.failed(files[i], QStringLiteral("could not be stored in the distribution"));
                    }
                } else {
                    errors << photoError(i, result.error.value_or(QStringLiteral("Unknown error")));
                    report.failed(files[i], result.problem.value_or(QStringLiteral("could not be prepared")));
                }
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                errors << photoError(i, errorTextForm(error));
                report.failed(files[i], problemOf(error, QStringLiteral("could not be uploaded")));
            }
        }
        // Must come after the last upload has been awaited, since a photo's file to upload may be
        // one of these copies.
        UploadManager::cleanupAfterProcessing(*run);
        emit(progress(startUploading, 1.0));
        if (!errors.isEmpty())
            qCWarning(lcDistribution).noquote() << "Photos not uploaded: " + errors.join(QStringLiteral("; "));

        // The error state is used only when nothing was stored. After a partial success the page
        // stays loaded, and the failures reach the log and the handle.
        if (uploaded.isEmpty()) {
            emit(Failed{failureMessage(errors)});
        } else {
            const Loaded withPhotos = start.copyWith(
                {.distribution = withUploaded().copyWith({.updatedAt = core::DateTime::now()}),
                 .isUploading = false,
                 .uploadProgress = 0.0});
            // Shows the new photos without waiting for the refresh, and serves again as the
            // fallback if the refresh fails.
            emit(withPhotos);
            // A closed container has nobody to show the refreshed list to.
            if (!emit.isDone()) {
                core::Result<DistributionEntity> refreshed =
                    co_await repository->getDistribution(start.distribution.projectId);
                if (refreshed.isValue()) {
                    // The refreshed state starts with an empty selection, while the fallback keeps
                    // the one from the start of the run.
                    emit(Loaded{std::move(refreshed).value(), false, 0.0, {}, std::nullopt});
                } else {
                    qCWarning(lcDistribution).noquote() << "Refresh after upload failed: " + refreshed.failure()->message();
                    emit(withPhotos);
                }
            }
        }
    } catch (...) {
        if (run)
            UploadManager::cleanupAfterProcessing(*run);
        emit(Failed{QStringLiteral("Failed to upload photos: ") + errorTextForm(std::current_exception())});
    }
    // The container's state is read below, so this check has to come first.
    if (emit.isDone())
        co_return;
    // Works on the current state, not on `start`, so it ends the uploading display without undoing
    // other changes. An error state is not a loaded one and stays.
    if (const Loaded* current = loadedState())
        emit(current->copyWith({.isUploading = false, .uploadProgress = 0.0}));
}

} // namespace kv::distribution
