/*
 * Runs an un-sync directly when no picked files are affected, and otherwise hands it to a
 * confirmation dialog that names their number and the action.
 */
#include "features/photo_selection/presentation/widgets/unsync_confirmation.h"

#include "core/widgets/confirmation_dialog.h"
#include "core/widgets/dialog_overlay.h"

namespace kv::photo_selection {

void confirmUnsync(QWidget* anchor, const QString& action, int pickedFiles, std::function<void()> unsync)
{
    if (pickedFiles <= 0) {
        unsync();
        return;
    }
    // Both values go into one arg call, so a "%1" inside the action's text would not be replaced
    // in turn.
    const QString text
        = QStringLiteral("The client picked %1 of the photo(s) that %2 removes from the cloud. Their picks are "
                         "lost and cannot be restored; the local copies stay.")
              .arg(QString::number(pickedFiles), action);
    core::DialogOverlay* dialog = core::askToConfirm(
        anchor, {QStringLiteral("Remove the client's picks?"), text, action}, std::move(unsync));
    dialog->setObjectName(QStringLiteral("unsyncPicksDialog"));
}

} // namespace kv::photo_selection
