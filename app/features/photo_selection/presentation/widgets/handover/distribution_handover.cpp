#include "features/photo_selection/presentation/widgets/handover/distribution_handover.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_text.h"
#include "core/services/local_storage_service.h"
#include "core/utils/completer.h"
#include "core/utils/worker.h"
#include "core/widgets/snack_bar.h"
#include "features/distribution/presentation/bloc/distribution_bloc.h"
#include "features/photo_selection/presentation/widgets/handover/distribution_handover_dialog.h"
#include "features/photo_selection/presentation/widgets/handover/handover_progress_dialog.h"
#include "features/photo_selection/presentation/widgets/handover/handover_run.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSet>

#include <cmath>
#include <memory>
#include <optional>

namespace kv::photo_selection::handover {
namespace {

namespace dist = distribution;
using dist::distribution_state::DistributionError;
using dist::distribution_state::DistributionLoaded;
using Wake = core::Completer<void>;

// A failure that ends the wait for the container; the progress dialog closes at once.
class WaitTimedOut : public core::AppException {
public:
    using core::AppException::AppException;
};

// What the listener has seen of the container while the run listens.
struct Watch {
    int newFiles = 0;
    QStringList newPaths;
    bool loaded = false;
    bool failedWhileLoading = false;
    // Some state came since the upload wait last looked.
    bool activity = false;
    std::optional<QString> error;
    std::shared_ptr<dist::UploadRunHandle> handle = std::make_shared<dist::UploadRunHandle>();
    std::shared_ptr<Wake> loadSeen = std::make_shared<Wake>();
    std::shared_ptr<Wake> runEnded = std::make_shared<Wake>();
    std::optional<dist::UploadRunCounts> counts;
};

struct HandedOver {
    bool panelGone = false;
    int newFiles = 0;
    std::optional<dist::UploadRunCounts> counts;
};

void closeProgress(const QPointer<HandOverProgressDialog>& dialog, const QPointer<QWidget>& panel)
{
    if (panel && dialog)
        dialog->closeDialog();
}

void reportFailure(const QPointer<QWidget>& panel, const QString& error)
{
    qWarning().noquote() << "❌ Error uploading files to distribution:" << error;
    if (panel)
        core::showFailureSnackBar(panel, QStringLiteral("Error uploading files to distribution: ") + error);
}

QCoro::Task<void> closeAfter(QPointer<HandOverProgressDialog> dialog, QPointer<QWidget> panel,
                             std::chrono::milliseconds wait, core::Sleep sleep)
{
    co_await core::sleepOn(sleep, wait);
    closeProgress(dialog, panel);
}

// Waits for `wake` at most `limit`; false when the time passed first.
QCoro::Task<bool> wokenWithin(std::shared_ptr<Wake> wake, std::chrono::milliseconds limit, core::Sleep sleep)
{
    try {
        co_await core::withTimeout<void>([wake] { return wake->result(); }, limit, QString(), std::move(sleep));
        co_return true;
    } catch (const core::TimeoutError&) {
        co_return false;
    }
}

// Lets the states published so far reach the listeners.
QCoro::Task<void> afterQueuedDeliveries()
{
    auto done = std::make_shared<Wake>();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [done] { done->complete(); }, Qt::QueuedConnection);
    co_await done->result();
}

QCoro::Task<void> noteRunEnd(std::shared_ptr<Watch> watch)
{
    watch->counts = co_await watch->handle->result();
    watch->runEnded->complete();
}

// The container's own upload failures already begin with the prefix; it is said once.
QString uploadFailedText(const QString& message)
{
    const QString prefix = QStringLiteral("Upload failed: ");
    return message.startsWith(prefix) ? message : prefix + message;
}

int roundedCount(int files, double progress)
{
    return std::clamp(int(std::lround(files * progress)), 0, files);
}

// Starts the upload once the container holds a loaded distribution with no load of ours still
// queued before the upload: a load that starts after the loaded state would make the container
// ignore the upload. Looked at again on a later turn, after what was queued before.
void startUploadWhenLoaded(std::shared_ptr<Watch> watch, QPointer<HandOverRun> run,
                           QPointer<dist::DistributionBloc> bloc)
{
    QMetaObject::invokeMethod(
        bloc,
        [watch, run, bloc] {
            if (!run || !bloc || watch->loaded || watch->failedWhileLoading
                || !std::holds_alternative<DistributionLoaded>(bloc->state()))
                return;
            watch->loaded = true;
            run->publish({0, watch->newFiles, QStringLiteral("Uploading files to distribution..."), 0, 0});
            // Only one upload per run.
            bloc->add(dist::distribution_event::UploadPhotos{watch->newPaths, watch->handle});
            // Waited for only once an upload will fill it: a run given up before would leave the wait behind.
            noteRunEnd(watch);
            watch->loadSeen->complete();
        },
        Qt::QueuedConnection);
}

void onState(const dist::DistributionState& state, const std::shared_ptr<Watch>& watch, QPointer<HandOverRun> run,
             QPointer<dist::DistributionBloc> bloc)
{
    watch->activity = true;
    const int files = watch->newFiles;
    if (const auto* loaded = std::get_if<DistributionLoaded>(&state)) {
        if (!watch->loaded && !watch->failedWhileLoading) {
            startUploadWhenLoaded(watch, run, bloc);
        } else if (loaded->isUploading && run) {
            const double progress = loaded->uploadProgress;
            run->publish({roundedCount(files, progress), files,
                          QStringLiteral("Uploading files to distribution... %1%").arg(int(std::floor(progress * 100))),
                          0, 0});
        }
    } else if (const auto* failed = std::get_if<DistributionError>(&state)) {
        watch->error = failed->message;
        if (!watch->loaded && !watch->failedWhileLoading) {
            watch->failedWhileLoading = true;
            watch->loadSeen->complete();
        }
    }
}

QCoro::Task<HandedOver> handOver(std::shared_ptr<HandOverRun> run, QPointer<dist::DistributionBloc> bloc,
                                 QStringList valid, QString projectId, QPointer<QWidget> panel,
                                 QPointer<HandOverProgressDialog> progressDialog, core::Sleep sleep)
{
    bloc->add(dist::distribution_event::LoadDistribution{projectId});
    co_await core::sleepOn(sleep, kFirstLoadWait);
    if (!panel)
        co_return HandedOver{.panelGone = true};
    if (!bloc)
        throw core::AppException(QStringLiteral("The distribution is not available"));

    QSet<QString> present;
    if (const auto* loaded = std::get_if<DistributionLoaded>(&bloc->state())) {
        for (const auto& photo : *loaded->distribution.photos)
            present.insert(photo.name);
    }
    auto watch = std::make_shared<Watch>();
    for (const QString& path : valid) {
        if (!present.contains(baseNameOf(path)))
            watch->newPaths << path;
    }
    const int files = int(watch->newPaths.size());
    watch->newFiles = files;
    if (files == 0) {
        run->publish({0, 0, QStringLiteral("All files already exist in distribution"), 0, 0});
        closeAfter(progressDialog, panel, kCloseWhenAllPresent, sleep);
        co_return HandedOver{.newFiles = 0};
    }

    run->publish({0, files, QStringLiteral("Loading distribution..."), 0, 0});
    const core::ListenerId listener = bloc->listen(
        [watch, run = QPointer<HandOverRun>(run.get()), bloc](const dist::DistributionState& state) {
            onState(state, watch, run, bloc);
        },
        run.get());
    const auto stopListening = [bloc, listener] {
        if (bloc)
            bloc->removeListener(listener);
    };
    bloc->add(dist::distribution_event::LoadDistribution{projectId});

    co_await wokenWithin(watch->loadSeen, kLoadPoll * kLoadPolls, sleep);
    if (!panel) {
        stopListening();
        co_return HandedOver{.panelGone = true};
    }
    if (watch->failedWhileLoading) {
        stopListening();
        const QString message = watch->error.value_or(QString());
        run->publish({0, files, uploadFailedText(message), 0, files});
        closeAfter(progressDialog, panel, kCloseWhenFailed, sleep);
        throw core::AppException(QStringLiteral("Distribution load failed: ") + message);
    }
    if (!watch->loaded) {
        stopListening();
        throw WaitTimedOut(QStringLiteral("Distribution load timeout after %1ms").arg((kLoadPoll * kLoadPolls).count()));
    }

    // The upload wait ends with the container's run; it gives up only after a long silence.
    int idle = 0;
    watch->activity = false;
    while (!co_await wokenWithin(watch->runEnded, kUploadPoll, sleep)) {
        if (!panel) {
            stopListening();
            co_return HandedOver{.panelGone = true};
        }
        idle = std::exchange(watch->activity, false) ? 0 : idle + 1;
        if (idle >= kUploadIdlePolls) {
            stopListening();
            throw WaitTimedOut(QStringLiteral("Upload timeout after %1 seconds").arg(kUploadIdlePolls));
        }
    }
    // The run's last states were published before it ended.
    co_await afterQueuedDeliveries();
    stopListening();
    if (!panel)
        co_return HandedOver{.panelGone = true};
    const dist::UploadRunCounts counts = watch->counts.value_or(dist::UploadRunCounts{});
    if (counts.stored == 0) {
        const QString message = watch->error.value_or(QStringLiteral("No photos were uploaded successfully"));
        run->publish({0, files, uploadFailedText(message), 0, files});
        closeAfter(progressDialog, panel, kCloseWhenFailed, sleep);
        throw core::AppException(uploadFailedText(message));
    }
    run->publish({files, files, QStringLiteral("Upload completed!"), counts.stored, counts.failed});
    closeAfter(progressDialog, panel, kCloseWhenCompleted, sleep);
    co_return HandedOver{.newFiles = files, .counts = counts};
}

} // namespace

QCoro::Task<void> runDistributionHandOver(DistributionHandOverRequest request)
{
    const QPointer<QWidget> panel = request.panel;
    QPointer<HandOverProgressDialog> progressDialog;
    const auto run = std::make_shared<HandOverRun>();
    try {
        const QStringList picked = request.picked.paths;
        if (picked.isEmpty()) {
            core::showFailureSnackBar(panel, QStringLiteral("No customer picked files to upload"));
            co_return;
        }
        if (request.dialog)
            request.dialog->closeDialog();
        const auto folder = co_await core::LocalStorageService::getLocalStorageRootPath(request.picked.projectId);
        FilteredPaths filtered;
        try {
            filtered = co_await core::onWorker(&filterDistributionPaths, picked, folder.value_or(QString()));
        } catch (...) {
            throw core::AppException(core::errorText(std::current_exception()));
        }
        if (!panel)
            co_return;
        for (const QString& outside : filtered.outside)
            qWarning().noquote() << "⚠️ Not handed over, outside the project's folder:" << outside;
        const QStringList valid = filtered.kept;
        const int validCount = int(valid.size());
        if (valid.isEmpty()) {
            core::showFailureSnackBar(panel, QStringLiteral("No valid image files found to upload"));
            co_return;
        }

        progressDialog = HandOverProgressDialog::open(panel, run.get(), HandOverProgressDialog::Kind::Distribution,
                                                      {0, validCount, QStringLiteral("Starting upload..."), 0, 0});
        QObject::connect(progressDialog, &HandOverProgressDialog::closeRequested, progressDialog,
                         [dialog = progressDialog, panel] { closeProgress(dialog, panel); });
        if (request.onRunStarted)
            request.onRunStarted(run.get());

        const HandedOver result = co_await handOver(run, request.bloc, valid, request.picked.projectId, panel,
                                                    progressDialog, request.sleep);
        if (result.panelGone || !panel)
            co_return;
        if (result.counts && result.counts->failed > 0)
            core::showValidationSnackBar(panel, QStringLiteral("Uploaded %1 of %2 files to distribution, %3 failed")
                                                    .arg(result.counts->stored)
                                                    .arg(result.newFiles)
                                                    .arg(result.counts->failed));
        else
            core::showSuccessSnackBar(panel, QStringLiteral("Successfully uploaded %1 files to distribution").arg(validCount));
    } catch (const WaitTimedOut& error) {
        closeProgress(progressDialog, panel);
        reportFailure(panel, QString::fromUtf8(error.what()));
    } catch (...) {
        reportFailure(panel, core::errorText(std::current_exception()));
    }
}

} // namespace kv::photo_selection::handover
