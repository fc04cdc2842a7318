/*
 * Works through the picked files in batches: each file is uploaded, given a thumbnail if possible,
 * then sent to the album container as an event whose completion tells whether the page was stored.
 * Errors of one file end inside its own coroutine, which removes what was uploaded and answers
 * false, so the rest of the batch goes on. Orders come from the album as it was when the run was
 * requested, and the ended-files counter is shared by all files of the run.
 */
#include "features/digital_album/presentation/bloc/add_pages_run.h"

#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/services/image_upload_service.h"
#include "core/services/performance_settings_service.h"
#include "core/utils/unique_stamp.h"
#include "features/digital_album/domain/services/album_page_names.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace kv::digital_album {
namespace {

// Swallows a failed deletion after logging it, so that clean-up cannot turn one refused file into
// a broken run.
QCoro::Task<void> deleteQuietly(QString url)
{
    try {
        co_await core::ImageUploadService::deleteImage(url);
    } catch (...) {
        qCWarning(lcAlbum).noquote() << "Could not delete a refused page's file: " + core::errorText(std::current_exception());
    }
}

} // namespace

int AddPagesRun::batchSizeFrom(std::optional<int> setting)
{
    // The lower bound also keeps the batch loop moving, since its start advances by this size: 0
    // becomes 1, 20 becomes 8, and no setting gives 3.
    return std::clamp(setting.value_or(kDefaultBatchSize), 1, kMaxBatchSize);
}

AddPagesRun::AddPagesRun(Request request, QObject* owner)
    : ReportingRun(owner)
    , m_request(std::move(request))
{
}

// For errors that break the run as a whole; those of single files are caught in addOne and only
// raise `failed`.
AddPagesRun::Outcome AddPagesRun::outcomeOfError(const std::exception_ptr& error)
{
    return Outcome{.kind = Outcome::Kind::Broken,
                   .error = QStringLiteral("Upload process failed: ") + core::errorText(error)};
}

QCoro::Task<int> AddPagesRun::batchSize() const
{
    // A size in the request wins and the stored setting is then not read; both are clamped in the
    // same way.
    if (m_request.batchSize)
        co_return batchSizeFrom(m_request.batchSize);
    co_return batchSizeFrom(co_await core::PerformanceSettingsService::instance().getSetting<int>(
        QStringLiteral("maxConcurrentUploads"), kDefaultBatchSize));
}

QCoro::Task<std::optional<AddPagesRun::Outcome>> AddPagesRun::handOver()
{
    Outcome outcome;
    const QStringList& files = m_request.files;
    const int size = co_await batchSize();
    // Orders follow the position in the file list: with 4 pages, 5 files and batches of 3, the
    // first batch gets orders 5 to 7 and the second 8 and 9. A failed file leaves its order
    // unused.
    const int64_t firstOrder = m_request.album.pageList().size() + 1;
    // The first batch was handed over with the start; later ones only while the owner is there.
    for (int start = 0; start < files.size() && (start == 0 || !ownerGone()); start += size) {
        // A QCoro task starts running when it is created, so filling this vector sets the whole
        // batch going; the loop after it only collects the results.
        std::vector<QCoro::Task<bool>> batch;
        const int end = std::min(int(files.size()), start + size);
        for (int i = start; i < end; ++i)
            batch.push_back(addOne(files[i], firstOrder + i));
        // Every task is awaited before the next batch starts, even when an earlier one failed, and
        // each adds to exactly one of the two counts.
        for (QCoro::Task<bool>& file : batch)
            (co_await std::move(file) ? outcome.succeeded : outcome.failed) += 1;
    }
    // The counts are dropped here, but the batch already under way has been awaited to its end.
    if (ownerGone())
        co_return std::nullopt;
    co_return outcome;
}

QCoro::Task<bool> AddPagesRun::addOne(QString file, int64_t order)
{
    const DigitalAlbumEntity& album = m_request.album;
    std::optional<QString> imageUrl;
    std::optional<QString> thumbnailUrl;
    // C++ allows no co_await inside a catch block, so the handler only sets this flag and the
    // deletions wait until after it.
    bool failed = false;
    try {
        if (!core::ImageUploadService::isValidImageFile(file))
            throw std::runtime_error("Invalid image file format");
        // A name no earlier upload used: orders repeat once pages were removed.
        const QString objectName = QStringLiteral("page_%1_%2.%3").arg(order).arg(core::nextUniqueMillis()).arg(lowerExtension(file));
        imageUrl = co_await core::ImageUploadService::uploadImage(album.id, file, m_request.projectId, objectName);
        // A thumbnail is optional: its failure is logged and the page goes on without one, instead
        // of undoing the uploaded image.
        try {
            thumbnailUrl = co_await core::ImageUploadService::generateThumbnail(album.id, file, m_request.projectId);
        } catch (...) {
            qCWarning(lcAlbum).noquote() << QStringLiteral("Thumbnail generation failed for page %1: ").arg(order) +
                                        core::errorText(std::current_exception());
        }
        const qint64 size = core::ImageUploadService::getImageFileSize(file);
        // A closed container drops the event and would never answer; the uploads are taken back.
        if (m_request.bloc->isClosed())
            throw std::runtime_error("the album container was closed");
        // Shared by this coroutine, the event and the closing handler, so it stays alive whichever
        // of them lets go last.
        auto completion = std::make_shared<album_event::AddPageCompletion>();
        // Connected before the event is added, so a close during the wait fails the completion.
        // The handler stays connected after the file has ended, hence the test for a completion
        // already answered.
        connect(m_request.bloc.get(), &core::BlocBase::closed, this, [completion] {
            if (!completion->isCompleted())
                completion->fail(std::make_exception_ptr(std::runtime_error("the album container was closed")));
        });
        m_request.bloc->add(album_event::AddPage{.albumId = album.id,
                                                 .imageUrl = *imageUrl,
                                                 .thumbnailUrl = thumbnailUrl,
                                                 .order = order,
                                                 .fileName = pageFileName(file, order),
                                                 .fileSizeBytes = size,
                                                 .completion = completion});
        // A refusal arrives as a value, not an exception; throwing it sends it down the same path
        // as a failed upload, where both stored files are removed.
        const core::Result<DigitalAlbumEntity> stored = co_await completion->result();
        if (stored.isFailure())
            throw std::runtime_error(stored.failure()->message().toStdString());
    } catch (...) {
        qCWarning(lcAlbum).noquote() << QStringLiteral("Failed to upload image %1: ").arg(order) +
                                    core::errorText(std::current_exception());
        failed = true;
    }
    if (failed) {
        // Nothing of a file that did not become a page stays in storage.
        if (imageUrl)
            co_await deleteQuietly(*imageUrl);
        if (thumbnailUrl)
            co_await deleteQuietly(*thumbnailUrl);
    }
    // Reached on success and failure alike, and after the deletions, so progress counts a failed
    // file only once its clean-up has been tried.
    fileEnded();
    co_return !failed;
}

void AddPagesRun::fileEnded()
{
    // Counted even without an owner; only the report is held back. Files of a batch end in any
    // order, so this is a count and not a position.
    ++m_ended;
    if (!ownerGone())
        Q_EMIT progressed({.current = m_ended, .total = int(m_request.files.size())});
}

} // namespace kv::digital_album
