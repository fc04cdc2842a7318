#include "features/digital_album/presentation/bloc/album_hand_over_run.h"

#include "core/errors/error_text.h"
#include "core/images/image_decoding.h"
#include "core/logging/log_categories.h"
#include "core/services/image_upload_service.h"
#include "core/services/performance_settings_service.h"
#include "core/utils/input_sanitizer.h"
#include "core/utils/path_names.h"
#include "core/utils/temporary_items.h"
#include "core/utils/user_file.h"
#include "core/utils/worker.h"
#include "features/digital_album/domain/services/album_page_image.h"
#include "features/digital_album/presentation/bloc/digital_album_bloc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <exception>
#include <vector>

namespace kv::digital_album {
namespace {

using Kind = AlbumHandOverRun::Outcome::Kind;

struct FileOutcome {
    bool success = false;
    QString reason;
    QString error;
};

// What the files of one run share.
struct RunContext {
    QPointer<AlbumHandOverRun> run;
    std::shared_ptr<DigitalAlbumBloc> bloc;
    DigitalAlbumEntity album;
    QString projectId;
    core::Sleep sleep;
    int pending = 0;
    int totalFiles = 0;
    int existingFiles = 0;
    int successCount = 0;
    int failCount = 0;
    // Files whose work has ended, in any batch; the per-file steps show this, not their own
    // position, since the files of a batch run at once and would move the ring back and forth.
    int filesEnded = 0;
    // The copies' folder goes with the run, or at the program's end when the run never ends.
    core::TemporaryItems leftovers;
    QString copies;
    QHash<QString, int> copyNames;
    std::vector<std::shared_ptr<album_event::AddPageCompletion>> additions;

    core::RunProgress progress(int current, const QString& status) const
    {
        return {current, pending, status, successCount, failCount, totalFiles, existingFiles};
    }

    void publish(int current, const QString& status) const
    {
        if (run)
            Q_EMIT run->progressed(progress(current, status));
    }

    // A name of its own in the run's folder for the reduced copy of `path`.
    QString reserveCopyPath(const QString& path)
    {
        const QString stem = QFileInfo(path).completeBaseName();
        const int seen = ++copyNames[stem];
        const QString name = seen == 1 ? QStringLiteral("compressed_%1.jpg").arg(stem)
                                       : QStringLiteral("compressed_%1_%2.jpg").arg(stem).arg(seen);
        return QDir(copies).filePath(name);
    }
};

QCoro::Task<void> deleteUploaded(QString url)
{
    try {
        co_await core::ImageUploadService::deleteImage(url);
    } catch (...) {
        qCWarning(lcHandover).noquote() << "⚠️ Could not delete an album image that became no page:"
                             << core::errorText(std::current_exception());
    }
}

// The picture to upload: a reduced copy of a large one, else the file itself. Throws
// UndecodableImage for a file that is no picture.
QCoro::Task<QString> fileToUpload(std::shared_ptr<RunContext> context, QString path)
{
    const QString copy = context->reserveCopyPath(path);
    try {
        const bool reduced = co_await core::withTimeout<bool>(
            [path, copy] { return core::onWorkerIn(albumPageWorkers(), &prepareAlbumPageImage, path, copy); },
            std::chrono::seconds(AlbumHandOverRun::kReadLimitSeconds),
            QStringLiteral("File read timeout - file may be too large"), context->sleep);
        co_return reduced ? copy : path;
    } catch (const core::images::UndecodableImage&) {
        throw;
    } catch (...) {
        qCWarning(lcHandover).noquote() << "⚠️ Could not reduce" << path << "- uploading it as it is:"
                             << core::errorText(std::current_exception());
    }
    co_return path;
}

// Why the file is not even read: a folder, a missing file, or no regular picture file.
std::optional<FileOutcome> refusalOf(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return FileOutcome{false, QStringLiteral("directory"), {}};
    if (!info.exists())
        return FileOutcome{false, QStringLiteral("file_not_found"), {}};
    // Before anything is read: a FIFO or a device would hold a worker for ever.
    if (const auto refusal = core::checkUserFile(path, core::kMaxPictureFileBytes)) {
        qCWarning(lcHandover).noquote() << "⚠️ Not added to the album:" << refusal->message;
        return FileOutcome{false, QStringLiteral("error"), refusal->message};
    }
    return std::nullopt;
}

// The stored picture's URL (empty when the store gave none); a reduced copy is deleted once sent.
QCoro::Task<QString> uploadedUrl(std::shared_ptr<RunContext> context, QString path, QString upload)
{
    QString url;
    std::exception_ptr failure;
    try {
        url = co_await core::ImageUploadService::uploadImage(context->album.id, upload, context->projectId);
    } catch (...) {
        failure = std::current_exception();
    }
    // Off the UI thread: on a disk that discards freed blocks, a removal can wait on the device.
    if (upload != path)
        co_await core::onWorker([upload] { QFile::remove(upload); });
    if (failure)
        std::rethrow_exception(failure);
    co_return url;
}

// Adds the stored picture as a page; a picture that does not become a page is deleted again.
QCoro::Task<FileOutcome> addAsPage(std::shared_ptr<RunContext> context, int position, QString path, QString url,
                                   qint64 size)
{
    if (context->bloc->isClosed()) {
        co_await deleteUploaded(url);
        co_return FileOutcome{false, QStringLiteral("bloc_closed"), {}};
    }
    auto completion = std::make_shared<album_event::AddPageCompletion>();
    context->additions.push_back(completion);
    context->bloc->add(album_event::AddPage{
        .albumId = context->album.id,
        .imageUrl = url,
        .thumbnailUrl = url,
        .order = int64_t(context->album.pageList().size()) + position + 1,
        .fileName = core::InputSanitizer::sanitizeFileName(core::baseNameOf(path)),
        .fileSizeBytes = size,
        .completion = completion,
    });
    std::optional<core::Result<DigitalAlbumEntity>> stored;
    try {
        stored.emplace(co_await completion->result());
    } catch (...) {
        // The container closed before it took the page.
    }
    if (!stored) {
        co_await deleteUploaded(url);
        co_return FileOutcome{false, QStringLiteral("bloc_closed"), {}};
    }
    if (stored->isFailure()) {
        const core::FailurePtr& failure = stored->failure();
        qCWarning(lcHandover).noquote() << "⚠️ The album refused the page of" << path << ":" << failure->toString();
        co_await deleteUploaded(url);
        co_return FileOutcome{false, QStringLiteral("page_refused"), failure->toString()};
    }
    co_return FileOutcome{true, QStringLiteral("uploaded"), {}};
}

QCoro::Task<FileOutcome> addOneFile(std::shared_ptr<RunContext> context, int position, QString path)
{
    if (auto refused = refusalOf(path))
        co_return *refused;
    const int shown = position + 1;
    try {
        context->publish(context->filesEnded,
                         QStringLiteral("Compressing file %1 of %2...").arg(shown).arg(context->pending));
        const QString upload = co_await fileToUpload(context, path);
        context->publish(context->filesEnded,
                         QStringLiteral("Uploading file %1 of %2...").arg(shown).arg(context->pending));
        const qint64 size = QFileInfo(upload).size();
        const QString url = co_await uploadedUrl(context, path, upload);
        if (url.isEmpty())
            co_return FileOutcome{false, QStringLiteral("upload_failed"), {}};
        co_return co_await addAsPage(context, position, path, url, size);
    } catch (const core::images::UndecodableImage& error) {
        qCWarning(lcHandover).noquote() << "⚠️ Not added to the album, the file does not decode:" << error.what();
        co_return FileOutcome{false, QStringLiteral("undecodable"), QString::fromUtf8(error.what())};
    } catch (...) {
        const QString error = core::errorText(std::current_exception());
        qCWarning(lcHandover).noquote() << "⚠️ Not added to the album:" << path << error;
        co_return FileOutcome{false, QStringLiteral("error"), error};
    }
}

QCoro::Task<FileOutcome> addCountedFile(std::shared_ptr<RunContext> context, int position, QString path)
{
    const FileOutcome outcome = co_await addOneFile(context, position, path);
    ++context->filesEnded;
    co_return outcome;
}

// The files of positions `start` to `end` of `pending`, all at once; their outcomes are counted.
QCoro::Task<void> sendAtOnce(std::shared_ptr<RunContext> context, QStringList pending, int start, int end)
{
    std::vector<QCoro::Task<FileOutcome>> work;
    for (int position = start; position < end; ++position)
        work.push_back(addCountedFile(context, position, pending.at(position)));
    for (auto& task : work) {
        const FileOutcome ended = co_await std::move(task);
        ++(ended.success ? context->successCount : context->failCount);
    }
}

// Completions of pages that a closed container will never answer fail instead.
void failAdditionsOnClose(const std::shared_ptr<RunContext>& context)
{
    const std::weak_ptr<RunContext> weak = context;
    QObject::connect(context->bloc.get(), &core::BlocBase::closed, context->run.data(), [weak] {
        if (const auto alive = weak.lock()) {
            for (const auto& completion : alive->additions) {
                if (!completion->isCompleted())
                    completion->fail(std::make_exception_ptr(std::runtime_error("the album container was closed")));
            }
        }
    });
}

std::shared_ptr<RunContext> newContext(AlbumHandOverRun* run, const AlbumHandOverRun::Request& request)
{
    auto context = std::make_shared<RunContext>();
    context->run = run;
    context->bloc = request.bloc;
    context->album = request.album;
    context->projectId = request.projectId;
    context->sleep = request.sleep;
    return context;
}

// Diagnostics only; ends with the run.
void logContainerFailures(DigitalAlbumBloc& bloc, AlbumHandOverRun* run)
{
    bloc.listen(
        [](const DigitalAlbumState& state) {
            if (const auto* failed = std::get_if<album_state::Failed>(&state))
                qCDebug(lcHandover).noquote() << "📚 Album container during a hand-over: failed:" << failed->message;
        },
        run);
}

QSet<QString> pageFileNames(const DigitalAlbumEntity& album)
{
    QSet<QString> names;
    for (const AlbumPageEntity& page : album.pageList()) {
        if (page.fileName)
            names.insert(*page.fileName);
    }
    return names;
}

// The paths whose cleaned file names are no page's yet, in order.
QStringList notYetPages(const QStringList& paths, const QSet<QString>& pageNames)
{
    QStringList pending;
    for (const QString& path : paths) {
        if (!pageNames.contains(core::InputSanitizer::sanitizeFileName(core::baseNameOf(path))))
            pending << path;
    }
    return pending;
}

} // namespace

AlbumHandOverRun::AlbumHandOverRun(Request request, QObject* owner)
    : ReportingRun(owner)
    , m_request(std::move(request))
{
}

QCoro::Task<std::optional<AlbumHandOverRun::Outcome>> AlbumHandOverRun::handOver()
{
    const auto context = newContext(this, m_request);
    logContainerFailures(*m_request.bloc, this);

    const QStringList& paths = m_request.paths;
    const QSet<QString> present = pageFileNames(m_request.album);
    const QStringList pending = notYetPages(paths, present);
    context->totalFiles = int(paths.size());
    context->existingFiles = int(present.size());
    context->pending = int(pending.size());
    if (pending.isEmpty())
        co_return Outcome{.kind = Kind::NothingPending, .picked = int(paths.size())};

    context->copies = context->leftovers.addNewFolder(QDir::tempPath(), core::TemporaryFolderKind::albumHandOver);
    failAdditionsOnClose(context);
    Q_EMIT started(context->progress(0, QStringLiteral("Starting upload...")));

    const int storedBatchSize
        = co_await core::PerformanceSettingsService::instance().getSetting<int>(QStringLiteral("batchSize"), 5);
    const int batchSize = std::max(1, storedBatchSize);
    if (ownerGone())
        co_return std::nullopt;
    // The album takes at most 50 pages; files past that are not sent at all.
    const int room = std::max(0, kAlbumPageLimit - int(m_request.album.pageList().size()));
    const int sendable = std::min(context->pending, room);
    const int batches = (sendable + batchSize - 1) / batchSize;
    context->publish(0, QStringLiteral("Preparing files for upload..."));

    for (int batch = 1; batch <= batches; ++batch) {
        const int start = (batch - 1) * batchSize;
        const int end = std::min(start + batchSize, sendable);
        context->publish(start, QStringLiteral("Processing batch %1 of %2...").arg(batch).arg(batches));
        co_await sendAtOnce(context, pending, start, end);
        if (ownerGone())
            co_return std::nullopt;
        context->publish(end, QStringLiteral("Batch %1 completed. %2 successful, %3 failed.")
                                  .arg(batch)
                                  .arg(context->successCount)
                                  .arg(context->failCount));
        if (batch < batches) {
            co_await core::sleepOn(context->sleep, std::chrono::milliseconds(kBatchPauseMs));
            if (ownerGone())
                co_return std::nullopt;
        }
    }
    const int overLimit = context->pending - sendable;
    context->failCount += overLimit;
    context->publish(context->pending, QStringLiteral("Upload completed! %1 successful, %2 failed.")
                                           .arg(context->successCount)
                                           .arg(context->failCount));
    co_return Outcome{.kind = Kind::Ended,
                      .picked = int(paths.size()),
                      .succeeded = context->successCount,
                      .failed = context->failCount,
                      .overLimit = overLimit};
}

} // namespace kv::digital_album
