/*
 * Builds the question on a dismissible overlay from the shared dialog parts: the texts first, then
 * the button row, then open(). Escape or a click beside the panel closes it without running
 * onConfirm, which is handed to the confirm button's click handler.
 */
#include "core/widgets/confirmation_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialog_overlay.h"
#include "core/widgets/dialog_parts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::core {

DialogOverlay* askToConfirm(QWidget* anchor, const Confirmation& confirmation, std::function<void()> onConfirm)
{
    auto* dialog = new DialogOverlay(anchor, true);
    dialog->panelLayout()->addWidget(dialog_parts::title(confirmation.title, dialog->panel()));
    QLabel* sentence = dialog_parts::line(confirmation.text, dialog->panel());
    sentence->setObjectName(QStringLiteral("confirmText"));
    dialog->panelLayout()->addWidget(sentence);

    QPushButton* cancel = dialog_parts::textButton(QStringLiteral("Cancel"), dialog->panel());
    // A default button takes Return while it has the focus, which it gets below.
    cancel->setDefault(true);
    auto* confirm = new QPushButton(confirmation.action, dialog->panel());
    confirm->setCursor(Qt::PointingHandCursor);
    confirm->setAutoDefault(false);
    confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #FFFFFF; border: none; border-radius: 6px;"
                                          " padding: 6px 14px; }")
                               .arg(AppColors::error.name()));
    // Added last and before open(), which pins a closing row of buttons below the scrolling text.
    dialog_parts::addConfirmRow(dialog, cancel, confirm, std::move(onConfirm));
    dialog->open();
    cancel->setFocus();
    return dialog;
}

} // namespace kv::core
