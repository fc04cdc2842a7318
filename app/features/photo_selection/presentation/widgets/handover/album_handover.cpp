/*
 * Checks the picked paths against the project's folder, then starts a run and turns its three
 * signals into dialogs and snack bars. handOverToAlbum can suspend twice for the check, looks
 * again whether the panel still lives, and only then starts the run and passes it to showRun. From
 * there the signals drive everything: started opens the progress dialog, progressed feeds it,
 * finished closes or releases the dialogs and reports. The panel is the receiver of these
 * connections, so Qt drops them when it is destroyed.
 */
#include "features/photo_selection/presentation/widgets/handover/album_handover.h"

#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/services/local_storage_service.h"
#include "core/utils/worker.h"
#include "core/widgets/snack_bar.h"
#include "features/digital_album/presentation/bloc/album_hand_over_run.h"
#include "features/photo_selection/presentation/widgets/handover/album_handover_dialog.h"
#include "features/photo_selection/presentation/widgets/handover/handover_progress_dialog.h"

#include <chrono>
#include <memory>

namespace kv::photo_selection::handover {
namespace {

using digital_album::AlbumHandOverRun;
using Kind = AlbumHandOverRun::Outcome::Kind;
using namespace std::chrono_literals;

// Either dialog may be missing: no progress dialog exists before started has fired, and the album
// dialog may already be gone.
void closeDialogs(HandOverProgressDialog* progress, const QPointer<AlbumHandOverDialog>& dialog)
{
    if (progress)
        progress->closeDialog();
    if (dialog)
        dialog->closeDialog();
}

// Logs before it looks at the panel, so an error that arrives after the panel is gone still leaves
// a line.
void reportFailure(const QPointer<QWidget>& panel, const QString& error)
{
    qCWarning(lcHandover).noquote() << "❌ Error adding files to album:" << error;
    if (panel)
        core::showFailureSnackBar(panel, QStringLiteral("Error adding files to album: ") + error);
}

// Takes its arguments by value because showRun drops the returned task, and the coroutine goes on
// after the slot has returned. With 8 added and 2 failed it shows the success bar, waits 4 s, then
// shows "Failed to add 2 files".
QCoro::Task<void> reportEnd(QPointer<QWidget> panel, AlbumHandOverRun::Outcome outcome, QString albumName,
                            core::Sleep sleep)
{
    QString failure = QStringLiteral("Failed to add %1 files").arg(outcome.failed);
    if (outcome.overLimit > 0)
        failure += QStringLiteral(" (Album cannot have more than %1 pages)").arg(AlbumHandOverRun::kAlbumPageLimit);
    // The name is filled in last, so a %1 inside an album name is not taken for a place to fill.
    if (outcome.succeeded > 0)
        core::showSuccessSnackBar(panel, QStringLiteral("Successfully added %1 files to %2").arg(outcome.succeeded).arg(albumName));
    if (outcome.failed > 0) {
        // One bar at a time: the failure follows the success bar, as a queue would show them.
        if (outcome.succeeded > 0) {
            co_await core::sleepOn(sleep, 4s);
            // The panel can be destroyed during the wait.
            if (!panel)
                co_return;
        }
        core::showFailureSnackBar(panel, failure);
    }
}

void showRun(AlbumHandOverRun* run, const AlbumHandOverRequest& request)
{
    const QPointer<QWidget> panel = request.panel;
    // The three slots share this one pointer: started fills it and the others read it. It is null
    // until then, and again once the dialog is destroyed.
    const auto progressDialog = std::make_shared<QPointer<HandOverProgressDialog>>();
    QObject::connect(run, &AlbumHandOverRun::started, panel, [panel, progressDialog](const core::RunProgress& start) {
        *progressDialog = HandOverProgressDialog::open(panel, HandOverProgressDialog::Kind::Album, start);
    });
    QObject::connect(run, &AlbumHandOverRun::progressed, panel,
                     [progressDialog, onProgress = request.onProgress](const core::RunProgress& progress) {
                         if (*progressDialog)
                             (*progressDialog)->showProgress(progress);
                         if (onProgress)
                             onProgress(progress);
                     });
    QObject::connect(run, &AlbumHandOverRun::finished, panel,
                     [panel, progressDialog, dialog = request.dialog, albumName = request.album.name,
                      sleep = request.sleep](const AlbumHandOverRun::Outcome& outcome) {
                         switch (outcome.kind) {
                         case Kind::NothingPending:
                             if (outcome.picked == 0)
                                 core::showFailureSnackBar(panel, QStringLiteral("No customer picked files to add"));
                             else
                                 core::showValidationSnackBar(
                                     panel, QStringLiteral("All %1 files are already in the album").arg(outcome.picked));
                             // The album dialog stays open in this case, so it must accept taps
                             // again; the other two cases close it.
                             if (dialog)
                                 dialog->setBusy(false);
                             break;
                         case Kind::Ended:
                             closeDialogs(*progressDialog, dialog);
                             reportEnd(panel, outcome, albumName, sleep);
                             break;
                         case Kind::Broken:
                             closeDialogs(*progressDialog, dialog);
                             reportFailure(panel, outcome.error);
                             break;
                         }
                     });
}

} // namespace

QCoro::Task<void> handOverToAlbum(AlbumHandOverRequest request)
{
    const QPointer<QWidget> panel = request.panel;
    // Set before the first suspension, so a second tap during the path check asks for no second
    // hand-over.
    if (request.dialog)
        request.dialog->setBusy(true);
    QStringList paths = request.picked.paths;
    try {
        // Empty picks skip the check but still start the run; the NothingPending case has a
        // message for them.
        if (!paths.isEmpty()) {
            const auto folder = co_await core::LocalStorageService::getLocalStorageRootPath(request.picked.projectId);
            const FilteredPaths filtered
                = co_await core::onWorker(&dropPathsOutsideProject, paths, folder.value_or(QString()));
            for (const QString& outside : filtered.outside)
                qCWarning(lcHandover).noquote() << "⚠️ Not handed over, outside the project's folder:" << outside;
            paths = filtered.kept;
        }
    } catch (...) {
        if (panel)
            closeDialogs(nullptr, request.dialog);
        reportFailure(panel, core::errorText(std::current_exception()));
        co_return;
    }
    // The panel can be destroyed during the awaits above, and the run and its connections need it.
    if (!panel)
        co_return;
    auto* run = AlbumHandOverRun::start({.bloc = request.bloc,
                                         .album = request.album,
                                         .projectId = request.picked.projectId,
                                         .paths = paths,
                                         .sleep = request.sleep},
                                        panel);
    showRun(run, request);
}

} // namespace kv::photo_selection::handover
