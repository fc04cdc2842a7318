/*
 * Makes the styled labels and buttons that dialogs share, and wires the closing button row. The
 * makers create and style a widget under the given parent and leave it to the caller to put it
 * into a layout. addConfirmRow appends its row to the panel's layout itself, so it is called once
 * the rest of the content is in place.
 */
#include "core/widgets/dialog_parts.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialog_overlay.h"

#include <QHBoxLayout>

#include <QLabel>
#include <QPushButton>

namespace kv::core::dialog_parts {

QLabel* title(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(core::getNormalTextStyle(18, QFont::DemiBold).font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(core::AppColors::primaryText.name()));
    return label;
}

QLabel* line(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Wrapping ties the label's height to its width; the overlay's scrolling part asks for the
    // height at its own width.
    label->setWordWrap(true);
    label->setFont(core::getNormalTextStyle(13).font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(core::AppColors::secondaryText.name()));
    return label;
}

QPushButton* textButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* mainButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setDefault(true);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #FFFFFF; border: none; }")
                              .arg(core::AppColors::accent.name()));
    return button;
}

void addConfirmRow(DialogOverlay* dialog, QPushButton* cancel, QPushButton* confirm, std::function<void()> onConfirm)
{
    cancel->setObjectName(QStringLiteral("cancelButton"));
    confirm->setObjectName(QStringLiteral("confirmButton"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    dialog->panelLayout()->addLayout(buttons);
    // With the dialog as context object, both connections end when it is destroyed.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, onConfirm = std::move(onConfirm)] {
        // Closing a delete-on-close widget schedules its deletion for later, so this handler and
        // its captures outlive the call below. An empty onConfirm would throw there.
        dialog->close();
        onConfirm();
    });
}

} // namespace kv::core::dialog_parts
