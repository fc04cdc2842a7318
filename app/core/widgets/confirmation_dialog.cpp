#include "core/widgets/confirmation_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialog_overlay.h"
#include "core/widgets/dialog_parts.h"

#include <QHBoxLayout>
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

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    QPushButton* cancel = dialog_parts::textButton(QStringLiteral("Cancel"), dialog->panel());
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setDefault(true);
    auto* confirm = new QPushButton(confirmation.action, dialog->panel());
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setCursor(Qt::PointingHandCursor);
    confirm->setAutoDefault(false);
    confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #FFFFFF; border: none; border-radius: 6px;"
                                          " padding: 6px 14px; }")
                               .arg(AppColors::error.name()));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    dialog->panelLayout()->addLayout(buttons);

    QObject::connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, onConfirm = std::move(onConfirm)] {
        dialog->close();
        onConfirm();
    });
    dialog->open();
    cancel->setFocus();
    return dialog;
}

} // namespace kv::core
