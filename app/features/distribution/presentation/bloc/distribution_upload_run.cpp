/*
 * Uploads the requested files to one distribution, one after another, and publishes container
 * states as it goes. Missing files are set aside first; the others are prepared and stored singly,
 * and a failure is recorded without stopping the files after it. Progress states are rebuilt from
 * the state the run started with plus the photos stored so far. The run ends with an error or the
 * new photo list, and the waiting handle gets its counts after the last state.
 */
#include "features/distribution/presentation/bloc/distribution_upload_run.h"

#include "core/logging/log_categories.h"
#include "core/utils/date_time.h"
#include "core/utils/path_names.h"
#include "features/distribution/domain/distribution_errors.h"
#include "features/distribution/domain/services/upload_manager.h"
#include "features/distribution/presentation/bloc/distribution_bloc.h"

#include <QFileInfo>

#include <exception>

namespace kv::distribution {
namespace {

using Loaded = distribution_state::DistributionLoaded;
using Failed = distribution_state::DistributionError;

constexpr int kListedErrors = 3;

// With five errors the first three are joined and "..." follows. The hand-over run looks for this
// exact prefix so as not to say it twice.
QString failureMessage(const QStringList& errors)
{
    if (errors.isEmpty())
        return QStringLiteral("No photos were uploaded successfully");
    QString message = QStringLiteral("Upload failed: ") + errors.mid(0, kListedErrors).join(QStringLiteral("; "));
    if (errors.size() > kListedErrors)
        message += QStringLiteral("...");
    return message;
}

// The index counts the files that exist, from 0: if the first of three paths is missing, the
// second path is "Photo 1".
QString photoError(int index, const QString& error)
{
    return QStringLiteral("Photo %1: ").arg(index + 1) + error;
}

} // namespace

void DistributionUploadRun::start(Request request, DistributionBloc* container, core::Emitter<DistributionState> publish)
{
    auto* run = new DistributionUploadRun(std::move(request), container, std::move(publish));
    run->startLater();
}

DistributionUploadRun::DistributionUploadRun(Request request, DistributionBloc* container,
                                             core::Emitter<DistributionState> publish)
    : SelfOwnedRun(container)
    , m_request(std::move(request))
    , m_container(container)
    , m_publish(std::move(publish))
{
}

DistributionUploadRun::~DistributionUploadRun()
{
    // Covers a run destroyed before it reached its end, so that whoever awaits the handle is not
    // left waiting.
    completeHandle();
}

QCoro::Task<void> DistributionUploadRun::run()
{
    try {
        co_await uploadAll();
    } catch (...) {
        // The context is still unset when its own creation threw.
        if (m_context)
            UploadManager::cleanupAfterProcessing(*m_context);
        m_publish(Failed{QStringLiteral("Failed to upload photos: ") + errorTextForm(std::current_exception())});
    }
    // The idle state goes out before the handle completes, because the hand-over run stops
    // listening soon after the handle wakes it.
    publishIdle();
    completeHandle();
}

QCoro::Task<void> DistributionUploadRun::uploadAll()
{
    const QStringList files = existingFiles();
    if (files.isEmpty()) {
        m_publish(Failed{QStringLiteral("No valid files found to upload")});
        co_return;
    }
    m_context = co_await PreparationContext::create(m_request.preparation);
    const int count = int(files.size());
    for (int i = 0; i < count; ++i)
        co_await uploadOne(files[i], i, count);
    UploadManager::cleanupAfterProcessing(*m_context);
    // Full progress means every file was tried, not that every file was stored.
    m_publish(progress(m_request.start.isUploading, 1.0));
    if (!m_errors.isEmpty())
        qCWarning(lcDistribution).noquote() << "Photos not uploaded: " + m_errors.join(QStringLiteral("; "));
    if (m_uploaded.isEmpty())
        m_publish(Failed{failureMessage(m_errors)});
    else
        co_await publishStored();
}

QStringList DistributionUploadRun::existingFiles()
{
    QStringList files;
    for (const QString& path : m_request.filePaths) {
        // A missing file gets no "Photo n" error, but it is listed in the failures and counted as
        // failed.
        if (QFileInfo::exists(path))
            files << path;
        else
            failed(path, QStringLiteral("the file no longer exists"));
    }
    return files;
}

QCoro::Task<void> DistributionUploadRun::uploadOne(QString file, int index, int count)
{
    // The second of four files starts at 0.25 and, once stored, publishes 0.5.
    const double done = double(index) / double(count);
    const bool startUploading = m_request.start.isUploading;
    try {
        m_publish(progress(startUploading, done + 0.01));
        co_await core::sleepOn(m_request.sleep, DistributionBloc::kFilePause);
        const BatchProcessingResult batch = co_await UploadManager::processWithRetry({file}, m_context);
        // An empty batch yields a default result here instead of an out-of-range read.
        const PhotoProcessingResult result = batch.results.value(0);
        if (!result.success || !result.photoData) {
            // Each failure is kept twice: the numbered technical text for the error state and the
            // log, and a plain reason for the handle.
            m_errors << photoError(index, result.error.value_or(QStringLiteral("Unknown error")));
            failed(file, result.problem.value_or(QStringLiteral("could not be prepared")));
            co_return;
        }
        // Marked as uploading whatever the start state said; the hand-over run passes on progress
        // only from such states.
        m_publish(progress(true, done));
        core::Result<QList<DistributionPhoto>> stored =
            co_await m_request.repository->uploadPhotos(m_request.start.distribution.id, {*result.photoData});
        if (stored.isFailure()) {
            m_errors << photoError(index, stored.failure()->message());
            failed(file, QStringLiteral("could not be stored in the distribution"));
            co_return;
        }
        m_uploaded += std::move(stored).value();
        ++m_stored;
        m_publish(progress(startUploading, double(index + 1) / double(count)));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        m_errors << photoError(index, errorTextForm(error));
        failed(file, problemOf(error, QStringLiteral("could not be uploaded")));
    }
}

QCoro::Task<void> DistributionUploadRun::publishStored()
{
    const Loaded withPhotos = m_request.start.copyWith(
        {.distribution = withUploaded().copyWith({.updatedAt = core::DateTime::now()}),
         .isUploading = false,
         .uploadProgress = 0.0});
    // Published before the refresh, so the new photos show without waiting for the repository.
    m_publish(withPhotos);
    // A closed container has nobody to show the refreshed list to.
    if (m_publish.isDone())
        co_return;
    core::Result<DistributionEntity> refreshed =
        co_await m_request.repository->getDistribution(m_request.start.distribution.projectId);
    if (refreshed.isValue()) {
        // The refreshed list replaces the locally merged one, and the selection is emptied.
        m_publish(Loaded{std::move(refreshed).value(), false, 0.0, {}, std::nullopt});
    } else {
        // The photos are already stored, so a failed refresh is only logged and the merged list
        // stands.
        qCWarning(lcDistribution).noquote() << "Refresh after upload failed: " + refreshed.failure()->message();
        m_publish(withPhotos);
    }
}

void DistributionUploadRun::publishIdle()
{
    if (m_publish.isDone() || !m_container)
        return;
    // Works on the container's current state, not the start state, so a refreshed list is kept.
    // After an error there is nothing to reset.
    if (const Loaded* current = core::as<Loaded>(m_container->state()))
        m_publish(current->copyWith({.isUploading = false, .uploadProgress = 0.0}));
}

void DistributionUploadRun::failed(const QString& path, const QString& problem)
{
    m_failures.append(FailedPhoto{core::baseNameOf(path), problem});
}

void DistributionUploadRun::completeHandle()
{
    // Both run() and the destructor come here; the check lets only the first call complete the
    // handle.
    const std::shared_ptr<UploadRunHandle>& handle = m_request.handle;
    if (!handle || handle->isCompleted())
        return;
    // Failed is whatever was not stored: five paths with three stored give 2, even if the run
    // broke off before naming them.
    handle->complete(UploadRunCounts{m_stored, int(m_request.filePaths.size()) - m_stored, m_failures});
}

DistributionEntity DistributionUploadRun::withUploaded() const
{
    const DistributionEntity& start = m_request.start.distribution;
    // The start list is never changed, so repeated calls do not add a photo twice.
    return start.copyWith({.photos = makePhotos(*start.photos + m_uploaded)});
}

Loaded DistributionUploadRun::progress(bool isUploading, double value) const
{
    return m_request.start.copyWith({.distribution = withUploaded(), .isUploading = isUploading, .uploadProgress = value});
}

} // namespace kv::distribution
