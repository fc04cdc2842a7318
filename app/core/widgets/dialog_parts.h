// The pieces both project dialogs are made of.
#pragma once

#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace kv::core {
class DialogOverlay;
}

namespace kv::core::dialog_parts {

QLabel* title(const QString& text, QWidget* parent);
QLabel* line(const QString& text, QWidget* parent);
QPushButton* textButton(const QString& text, QWidget* parent);
QPushButton* mainButton(const QString& text, QWidget* parent);

// Ends `dialog` with a row of `cancel` and `confirm` on the right, named "cancelButton" and
// "confirmButton": the first closes the dialog, the second closes it and runs `onConfirm`.
void addConfirmRow(DialogOverlay* dialog, QPushButton* cancel, QPushButton* confirm, std::function<void()> onConfirm);

} // namespace kv::core::dialog_parts
