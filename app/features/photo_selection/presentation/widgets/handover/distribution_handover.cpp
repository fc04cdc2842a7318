/*
 * Sends picked image files through an upload run and shows how it ends. handOverToDistribution
 * closes the confirmation, filters the paths, opens a progress dialog and then starts the run. The
 * run's progressed signal feeds that dialog, and finished goes to reportEnd, which picks the snack
 * bar and how long the dialog lingers. The panel and the dialogs can be destroyed while this
 * waits, so they are held in QPointers.
 */
#include "features/photo_selection/presentation/widgets/handover/distribution_handover.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/services/local_storage_service.h"
#include "core/utils/worker.h"
#include "core/widgets/snack_bar.h"
#include "features/distribution/presentation/bloc/distribution_hand_over_run.h"
#include "features/photo_selection/presentation/widgets/handover/distribution_handover_dialog.h"
#include "features/photo_selection/presentation/widgets/handover/handover_progress_dialog.h"

namespace kv::photo_selection::handover {
namespace {

using distribution::DistributionHandOverRun;
using Kind = DistributionHandOverRun::Outcome::Kind;

// Does nothing once either is destroyed, so it serves both the delayed close and the dialog's own
// close request.
void closeProgress(const QPointer<HandOverProgressDialog>& dialog, const QPointer<QWidget>& panel)
{
    if (panel && dialog)
        dialog->closeDialog();
}

void reportFailure(const QPointer<QWidget>& panel, const QString& error)
{
    qCWarning(lcHandover).noquote() << "❌ Error uploading files to distribution:" << error;
    if (panel)
        core::showFailureSnackBar(panel, QStringLiteral("Error uploading files to distribution: ") + error);
}

// reportEnd calls this without co_await: a QCoro task runs at once to its first suspension and
// continues after its Task object is dropped. Its arguments are therefore copies.
QCoro::Task<void> closeAfter(QPointer<HandOverProgressDialog> dialog, QPointer<QWidget> panel,
                             std::chrono::milliseconds wait, core::Sleep sleep)
{
    co_await core::sleepOn(sleep, wait);
    closeProgress(dialog, panel);
}

// closeAfter returns as soon as it suspends, so the snack bar appears while the progress dialog is
// still up. TimedOut has no such wait and closes the dialog first.
void reportEnd(const QPointer<QWidget>& panel, const QPointer<HandOverProgressDialog>& dialog,
               const DistributionHandOverRun::Outcome& outcome, int validCount, const core::Sleep& sleep)
{
    switch (outcome.kind) {
    case Kind::AllPresent:
        closeAfter(dialog, panel, kCloseWhenAllPresent, sleep);
        core::showSuccessSnackBar(panel, QStringLiteral("Successfully uploaded %1 files to distribution").arg(validCount));
        break;
    case Kind::Completed:
        closeAfter(dialog, panel, kCloseWhenCompleted, sleep);
        // counts may be empty, so it is tested before failed is read. With 10 new files, 8 stored
        // and 2 failed, the bar reads "Uploaded 8 of 10 files to distribution, 2 failed".
        if (outcome.counts && outcome.counts->failed > 0)
            core::showValidationSnackBar(panel, QStringLiteral("Uploaded %1 of %2 files to distribution, %3 failed")
                                                    .arg(outcome.counts->stored)
                                                    .arg(outcome.newFiles)
                                                    .arg(outcome.counts->failed));
        else
            core::showSuccessSnackBar(panel, QStringLiteral("Successfully uploaded %1 files to distribution").arg(validCount));
        break;
    case Kind::Refused:
        closeAfter(dialog, panel, kCloseWhenFailed, sleep);
        reportFailure(panel, outcome.error);
        break;
    case Kind::TimedOut:
        closeProgress(dialog, panel);
        reportFailure(panel, outcome.error);
        break;
    case Kind::Broken:
        reportFailure(panel, outcome.error);
        break;
    }
}

} // namespace

QCoro::Task<void> handOverToDistribution(DistributionHandOverRequest request)
{
    const QPointer<QWidget> panel = request.panel;
    try {
        const QStringList picked = request.picked.paths;
        // Tested before the confirmation is closed, so with no picks it stays open.
        if (picked.isEmpty()) {
            core::showFailureSnackBar(panel, QStringLiteral("No customer picked files to upload"));
            co_return;
        }
        if (request.dialog)
            request.dialog->closeDialog();
        const auto folder = co_await core::LocalStorageService::getLocalStorageRootPath(request.picked.projectId);
        const FilteredPaths filtered =
            co_await core::onWorker(&filterDistributionPaths, picked, folder.value_or(QString()));
        // The panel may have been destroyed during the awaits, and the dialog and run below need
        // it.
        if (!panel)
            co_return;
        for (const QString& outside : filtered.outside)
            qCWarning(lcHandover).noquote() << "⚠️ Not handed over, outside the project's folder:" << outside;
        const QStringList valid = filtered.kept;
        const int validCount = int(valid.size());
        if (valid.isEmpty()) {
            core::showFailureSnackBar(panel, QStringLiteral("No valid image files found to upload"));
            co_return;
        }

        // Opened before the run starts, so the first progress signal finds a dialog. The count is
        // of the files that passed the filter, not of the picks: 10 picked with 3 dropped gives 7.
        const QPointer<HandOverProgressDialog> progressDialog = HandOverProgressDialog::open(
            panel, HandOverProgressDialog::Kind::Distribution, {0, validCount, QStringLiteral("Starting upload..."), 0, 0});
        // The dialog is both sender and receiver, so this connection ends with it. The run's own
        // connections stay in place, and its end is still reported after an early close.
        QObject::connect(progressDialog, &HandOverProgressDialog::closeRequested, progressDialog,
                         [progressDialog, panel] { closeProgress(progressDialog, panel); });
        auto* run = DistributionHandOverRun::start(
            {.bloc = request.bloc, .projectId = request.picked.projectId, .paths = valid, .sleep = request.sleep}, panel);
        QObject::connect(run, &DistributionHandOverRun::progressed, panel,
                         [progressDialog, onProgress = request.onProgress](const core::RunProgress& progress) {
                             if (progressDialog)
                                 progressDialog->showProgress(progress);
                             // Called even when the dialog has already been closed.
                             if (onProgress)
                                 onProgress(progress);
                         });
        QObject::connect(run, &DistributionHandOverRun::finished, panel,
                         [panel, progressDialog, validCount, sleep = request.sleep](
                             const DistributionHandOverRun::Outcome& outcome) {
                             reportEnd(panel, progressDialog, outcome, validCount, sleep);
                         });
    } catch (const core::AppException& error) {
        // An AppException brings its own message; anything else goes through errorText. Once the
        // run is connected and this coroutine has ended, errors arrive through finished instead.
        reportFailure(panel, error.message());
    } catch (...) {
        reportFailure(panel, core::errorText(std::current_exception()));
    }
}

} // namespace kv::photo_selection::handover
