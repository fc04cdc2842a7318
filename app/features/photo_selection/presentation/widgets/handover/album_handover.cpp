#include "features/photo_selection/presentation/widgets/handover/album_handover.h"

#include "core/errors/error_text.h"
#include "core/images/image_decoding.h"
#include "core/services/image_upload_service.h"
#include "core/services/local_storage_service.h"
#include "core/services/performance_settings_service.h"
#include "core/utils/input_sanitizer.h"
#include "core/utils/worker.h"
#include "core/widgets/snack_bar.h"
#include "features/digital_album/presentation/bloc/digital_album_bloc.h"
#include "features/photo_selection/presentation/widgets/handover/album_handover_dialog.h"
#include "features/photo_selection/presentation/widgets/handover/album_page_image.h"
#include "features/photo_selection/presentation/widgets/handover/handover_progress_dialog.h"
#include "features/photo_selection/presentation/widgets/handover/handover_run.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <chrono>
#include <vector>

namespace kv::photo_selection::handover {
namespace {

namespace album = digital_album;
using namespace std::chrono_literals;

struct FileOutcome {
    bool success = false;
    QString reason;
    QString error;
};

// What the files of one run share.
struct RunContext {
    std::shared_ptr<HandOverRun> run;
    std::shared_ptr<album::DigitalAlbumBloc> bloc;
    album::DigitalAlbumEntity album;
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
    std::unique_ptr<QTemporaryDir> copies;
    QHash<QString, int> copyNames;
    std::vector<std::shared_ptr<album::album_event::AddPageCompletion>> additions;

    Progress progress(int current, const QString& status) const
    {
        return {current, pending, status, successCount, failCount, totalFiles, existingFiles};
    }

    // A name of its own in the run's folder for the reduced copy of `path`.
    QString reserveCopyPath(const QString& path)
    {
        const QString stem = QFileInfo(path).completeBaseName();
        const int seen = ++copyNames[stem];
        const QString name = seen == 1 ? QStringLiteral("compressed_%1.jpg").arg(stem)
                                       : QStringLiteral("compressed_%1_%2.jpg").arg(stem).arg(seen);
        return copies->filePath(name);
    }
};

QCoro::Task<void> deleteUploaded(QString url)
{
    try {
        co_await core::ImageUploadService::deleteImage(url);
    } catch (...) {
        qWarning().noquote() << "⚠️ Could not delete an album image that became no page:"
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
            std::chrono::seconds(kReadLimitSeconds), QStringLiteral("File read timeout - file may be too large"),
            context->sleep);
        co_return reduced ? copy : path;
    } catch (const core::images::UndecodableImage&) {
        throw;
    } catch (...) {
        qWarning().noquote() << "⚠️ Could not reduce" << path << "- uploading it as it is:"
                             << core::errorText(std::current_exception());
    }
    co_return path;
}

QCoro::Task<FileOutcome> addOneFile(std::shared_ptr<RunContext> context, int position, QString path)
{
    const QFileInfo info(path);
    if (info.isDir())
        co_return FileOutcome{false, QStringLiteral("directory"), {}};
    if (!info.exists())
        co_return FileOutcome{false, QStringLiteral("file_not_found"), {}};
    const int shown = position + 1;
    try {
        context->run->publish(context->progress(
            context->filesEnded, QStringLiteral("Compressing file %1 of %2...").arg(shown).arg(context->pending)));
        const QString upload = co_await fileToUpload(context, path);
        context->run->publish(context->progress(
            context->filesEnded, QStringLiteral("Uploading file %1 of %2...").arg(shown).arg(context->pending)));
        const qint64 size = QFileInfo(upload).size();
        QString url;
        try {
            url = co_await core::ImageUploadService::uploadImage(context->album.id, upload, context->projectId);
        } catch (...) {
            if (upload != path)
                QFile::remove(upload);
            throw;
        }
        if (upload != path)
            QFile::remove(upload);
        if (url.isEmpty())
            co_return FileOutcome{false, QStringLiteral("upload_failed"), {}};
        if (context->bloc->isClosed()) {
            co_await deleteUploaded(url);
            co_return FileOutcome{false, QStringLiteral("bloc_closed"), {}};
        }
        auto completion = std::make_shared<album::album_event::AddPageCompletion>();
        context->additions.push_back(completion);
        context->bloc->add(album::album_event::AddPage{
            .albumId = context->album.id,
            .imageUrl = url,
            .thumbnailUrl = url,
            .order = int64_t(context->album.pageList().size()) + position + 1,
            .fileName = core::InputSanitizer::sanitizeFileName(baseNameOf(path)),
            .fileSizeBytes = size,
            .completion = completion,
        });
        std::optional<core::Result<album::DigitalAlbumEntity>> stored;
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
            qWarning().noquote() << "⚠️ The album refused the page of" << path << ":" << failure->toString();
            co_await deleteUploaded(url);
            co_return FileOutcome{false, QStringLiteral("page_refused"), failure->toString()};
        }
        co_return FileOutcome{true, QStringLiteral("uploaded"), {}};
    } catch (const core::images::UndecodableImage& error) {
        qWarning().noquote() << "⚠️ Not added to the album, the file does not decode:" << error.what();
        co_return FileOutcome{false, QStringLiteral("undecodable"), QString::fromUtf8(error.what())};
    } catch (...) {
        const QString error = core::errorText(std::current_exception());
        qWarning().noquote() << "⚠️ Not added to the album:" << path << error;
        co_return FileOutcome{false, QStringLiteral("error"), error};
    }
}

QCoro::Task<FileOutcome> addCountedFile(std::shared_ptr<RunContext> context, int position, QString path)
{
    const FileOutcome outcome = co_await addOneFile(context, position, path);
    ++context->filesEnded;
    co_return outcome;
}

// Completions of pages that a closed container will never answer fail instead.
void failAdditionsOnClose(const std::shared_ptr<RunContext>& context)
{
    const std::weak_ptr<RunContext> weak = context;
    QObject::connect(context->bloc.get(), &core::BlocBase::closed, context->run.get(), [weak] {
        if (const auto alive = weak.lock()) {
            for (const auto& completion : alive->additions) {
                if (!completion->isCompleted())
                    completion->fail(std::make_exception_ptr(std::runtime_error("the album container was closed")));
            }
        }
    });
}

void closeDialogs(HandOverProgressDialog* progress, const QPointer<AlbumHandOverDialog>& dialog)
{
    if (progress)
        progress->closeDialog();
    if (dialog)
        dialog->closeDialog();
}

} // namespace

QCoro::Task<void> runAlbumHandOver(AlbumHandOverRequest request)
{
    const QPointer<QWidget> panel = request.panel;
    QPointer<HandOverProgressDialog> progressDialog;
    auto context = std::make_shared<RunContext>();
    context->run = std::make_shared<HandOverRun>();
    context->bloc = request.bloc;
    context->album = request.album;
    context->projectId = request.picked.projectId;
    context->sleep = request.sleep;
    // Diagnostics only; ends with the run's object.
    request.bloc->listen(
        [](const album::DigitalAlbumState& state) {
            if (const auto* failed = std::get_if<album::album_state::Failed>(&state))
                qDebug().noquote() << "📚 Album container during a hand-over: failed:" << failed->message;
        },
        context->run.get());
    if (request.dialog)
        request.dialog->setBusy(true);
    try {
        QStringList paths = request.picked.paths;
        if (!paths.isEmpty()) {
            const auto folder = co_await core::LocalStorageService::getLocalStorageRootPath(context->projectId);
            const FilteredPaths filtered
                = co_await core::onWorker(&dropPathsOutsideProject, paths, folder.value_or(QString()));
            for (const QString& outside : filtered.outside)
                qWarning().noquote() << "⚠️ Not handed over, outside the project's folder:" << outside;
            paths = filtered.kept;
            if (!panel)
                co_return;
        }

        QSet<QString> present;
        for (const album::AlbumPageEntity& page : request.album.pageList()) {
            if (page.fileName)
                present.insert(*page.fileName);
        }
        QStringList pending;
        for (const QString& path : paths) {
            if (!present.contains(core::InputSanitizer::sanitizeFileName(baseNameOf(path))))
                pending << path;
        }
        context->totalFiles = int(paths.size());
        context->existingFiles = int(present.size());
        context->pending = int(pending.size());

        if (pending.isEmpty()) {
            if (paths.isEmpty())
                core::showFailureSnackBar(panel, QStringLiteral("No customer picked files to add"));
            else
                core::showValidationSnackBar(
                    panel, QStringLiteral("All %1 files are already in the album").arg(paths.size()));
            if (request.dialog)
                request.dialog->setBusy(false);
            co_return;
        }

        context->copies = std::make_unique<QTemporaryDir>(QDir::tempPath()
                                                          + QStringLiteral("/kavisto-album-handover-XXXXXX"));
        if (!context->copies->isValid())
            throw std::runtime_error("cannot make a temporary folder: " + context->copies->errorString().toStdString());
        failAdditionsOnClose(context);
        progressDialog = HandOverProgressDialog::open(panel, context->run.get(), HandOverProgressDialog::Kind::Album,
                                                      context->progress(0, QStringLiteral("Starting upload...")));
        if (request.onRunStarted)
            request.onRunStarted(context->run.get());

        const int storedBatchSize
            = co_await core::PerformanceSettingsService::instance().getSetting<int>(QStringLiteral("batchSize"), 5);
        const int batchSize = std::max(1, storedBatchSize);
        if (!panel)
            co_return;
        // The album takes at most 50 pages; files past that are not sent at all.
        const int room = std::max(0, kAlbumPageLimit - int(request.album.pageList().size()));
        const int sendable = std::min(context->pending, room);
        const int batches = (sendable + batchSize - 1) / batchSize;
        context->run->publish(context->progress(0, QStringLiteral("Preparing files for upload...")));

        for (int batch = 1; batch <= batches; ++batch) {
            const int start = (batch - 1) * batchSize;
            const int end = std::min(start + batchSize, sendable);
            context->run->publish(
                context->progress(start, QStringLiteral("Processing batch %1 of %2...").arg(batch).arg(batches)));
            std::vector<QCoro::Task<FileOutcome>> work;
            for (int position = start; position < end; ++position)
                work.push_back(addCountedFile(context, position, pending.at(position)));
            for (auto& task : work) {
                const FileOutcome outcome = co_await std::move(task);
                ++(outcome.success ? context->successCount : context->failCount);
            }
            if (!panel)
                co_return;
            context->run->publish(context->progress(end, QStringLiteral("Batch %1 completed. %2 successful, %3 failed.")
                                                             .arg(batch)
                                                             .arg(context->successCount)
                                                             .arg(context->failCount)));
            if (batch < batches) {
                co_await core::sleepOn(context->sleep, std::chrono::milliseconds(kBatchPauseMs));
                if (!panel)
                    co_return;
            }
        }
        const int overLimit = context->pending - sendable;
        context->failCount += overLimit;
        context->run->publish(context->progress(context->pending, QStringLiteral("Upload completed! %1 successful, %2 failed.")
                                                                      .arg(context->successCount)
                                                                      .arg(context->failCount)));
        closeDialogs(progressDialog, request.dialog);
        const int added = context->successCount;
        const int failed = context->failCount;
        QString failure = QStringLiteral("Failed to add %1 files").arg(failed);
        if (overLimit > 0)
            failure += QStringLiteral(" (Album cannot have more than %1 pages)").arg(kAlbumPageLimit);
        if (added > 0)
            core::showSuccessSnackBar(panel, QStringLiteral("Successfully added %1 files to %2").arg(added).arg(request.album.name));
        if (failed > 0) {
            // One bar at a time: the failure follows the success bar, as a queue would show them.
            if (added > 0) {
                co_await core::sleepOn(context->sleep, 4s);
                if (!panel)
                    co_return;
            }
            core::showFailureSnackBar(panel, failure);
        }
    } catch (...) {
        const QString error = core::errorText(std::current_exception());
        qWarning().noquote() << "❌ Error adding files to album:" << error;
        if (panel) {
            closeDialogs(progressDialog, request.dialog);
            core::showFailureSnackBar(panel, QStringLiteral("Error adding files to album: ") + error);
        }
    }
}

} // namespace kv::photo_selection::handover
