/*
 * Uploads picked files batch by batch and turns each into an album page. start() launches run(),
 * which starts one addOne() per file of a batch and waits for all of them before the next batch.
 * addOne() uploads the image and thumbnail, sends AddPage and waits for the container's answer,
 * then cleans up if any of that failed. The counts meet in run(), which reports them and schedules
 * the object's deletion, so nobody else may delete it.
 */
#include "features/digital_album/presentation/pages/add_pages_run.h"

#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/services/image_upload_service.h"
#include "core/services/performance_settings_service.h"
#include "core/utils/unique_stamp.h"
#include "features/digital_album/presentation/widgets/album_view_rules.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

namespace kv::digital_album {
namespace {

// Takes the address by value so the coroutine keeps its own copy while suspended. Errors end here
// in the log: a failed clean-up must not stop addOne() from counting its file.
QCoro::Task<void> deleteQuietly(QString url)
{
    try {
        co_await core::ImageUploadService::deleteImage(url);
    } catch (...) {
        qCWarning(lcAlbum).noquote() << "Could not delete a refused page's file: " + core::errorText(std::current_exception());
    }
}

} // namespace

// A setting of 0 gives 1 and a setting of 20 gives 8. The lower bound matters most: run() steps by
// this number and would not advance with 0.
int AddPagesRun::batchSizeFrom(std::optional<int> setting)
{
    return std::clamp(setting.value_or(kDefaultBatchSize), 1, kMaxBatchSize);
}

AddPagesRun* AddPagesRun::start(std::shared_ptr<DigitalAlbumBloc> bloc, const DigitalAlbumEntity& album,
                                const QString& projectId, const QStringList& files, QObject* owner,
                                std::optional<int> batchSize)
{
    auto* run = new AddPagesRun(std::move(bloc), album, projectId, files, owner);
    // The task is not kept: the coroutine goes on by itself and ends the object through
    // deleteLater(), which also leaves the returned pointer valid until control is back in the
    // event loop.
    run->run(batchSize);
    return run;
}

AddPagesRun::AddPagesRun(std::shared_ptr<DigitalAlbumBloc> bloc, DigitalAlbumEntity album, QString projectId,
                         QStringList files, QObject* owner)
    : m_bloc(std::move(bloc))
    , m_album(std::move(album))
    , m_projectId(std::move(projectId))
    , m_files(std::move(files))
    , m_owner(owner)
{
}

QCoro::Task<void> AddPagesRun::run(std::optional<int> batchSize)
{
    Outcome outcome;
    try {
        const int size = batchSize ? batchSizeFrom(batchSize)
                                   : batchSizeFrom(co_await core::PerformanceSettingsService::instance().getSetting<int>(
                                         QStringLiteral("maxConcurrentUploads"), kDefaultBatchSize));
        // Taken from the album as it was handed over: with 4 pages there, three files get the
        // orders 5, 6 and 7.
        const int64_t firstOrder = m_album.pageList().size() + 1;
        for (int start = 0; start < m_files.size() && m_owner; start += size) {
            std::vector<QCoro::Task<bool>> batch;
            // Seven files with a size of 3 go as 0 to 2, 3 to 5, and 6 alone.
            const int end = std::min(int(m_files.size()), start + size);
            for (int i = start; i < end; ++i)
                batch.push_back(addOne(m_files[i], firstOrder + i));
            // The tasks began running when they were created above, so awaiting them in turn only
            // collects results and does not serialise the uploads.
            for (QCoro::Task<bool>& file : batch)
                (co_await std::move(file) ? outcome.succeeded : outcome.failed) += 1;
        }
    } catch (...) {
        // Counts gathered before the break stay in the outcome beside the error.
        outcome.error = QStringLiteral("Upload process failed: ") + core::errorText(std::current_exception());
    }
    if (m_owner)
        Q_EMIT finished(outcome);
    deleteLater();
}

QCoro::Task<bool> AddPagesRun::addOne(QString file, int64_t order)
{
    std::optional<QString> imageUrl;
    std::optional<QString> thumbnailUrl;
    // C++ forbids co_await inside a catch block, so the handler only sets this flag and the
    // deletions follow after it.
    bool failed = false;
    try {
        if (!core::ImageUploadService::isValidImageFile(file))
            throw std::runtime_error("Invalid image file format");
        // A name no earlier upload used: orders repeat once pages were removed.
        const QString objectName = QStringLiteral("page_%1_%2.%3").arg(order).arg(core::nextUniqueMillis()).arg(lowerExtension(file));
        imageUrl = co_await core::ImageUploadService::uploadImage(m_album.id, file, m_projectId, objectName);
        try {
            // Has its own try, because a page without a thumbnail is acceptable: the address stays
            // empty and the file goes on.
            thumbnailUrl = co_await core::ImageUploadService::generateThumbnail(m_album.id, file, m_projectId);
        } catch (...) {
            qCWarning(lcAlbum).noquote() << QStringLiteral("Thumbnail generation failed for page %1: ").arg(order) +
                                        core::errorText(std::current_exception());
        }
        const qint64 size = core::ImageUploadService::getImageFileSize(file);
        auto completion = std::make_shared<album_event::AddPageCompletion>();
        m_bloc->add(album_event::AddPage{.albumId = m_album.id,
                                         .imageUrl = *imageUrl,
                                         .thumbnailUrl = thumbnailUrl,
                                         .order = order,
                                         .fileName = pageFileName(file, order),
                                         .fileSizeBytes = size,
                                         .completion = completion});
        // Waits for the container's verdict. A failure is thrown so that it takes the same path as
        // a failed upload.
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
    // Reached on success and failure alike, so the percentage arrives at 100 even when files were
    // refused.
    fileEnded();
    co_return !failed;
}

void AddPagesRun::fileEnded()
{
    // Counted even without an owner. With three files the reports are 33, 67 and 100.
    ++m_ended;
    if (m_owner)
        Q_EMIT progressed(int(std::lround(100.0 * m_ended / m_files.size())));
}

} // namespace kv::digital_album
