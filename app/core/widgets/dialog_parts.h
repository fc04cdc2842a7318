// The pieces both project dialogs are made of.
#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace kv::core::dialog_parts {

QLabel* title(const QString& text, QWidget* parent);
QLabel* line(const QString& text, QWidget* parent);
QPushButton* textButton(const QString& text, QWidget* parent);
QPushButton* mainButton(const QString& text, QWidget* parent);

} // namespace kv::core::dialog_parts
