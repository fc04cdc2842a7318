// Widgets every editor section builds the same way: its header, empty state, cards, chips,
// small icon buttons and the delete confirmation.
#pragma once

#include "core/widgets/painted_icons.h"
#include "core/widgets/painted_icons.h"

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

namespace kv::portfolio {

// The title at the start and the section's main button at the end.
QWidget* sectionHeader(const QString& title, QPushButton* button, QWidget* parent);
// An accent button with a leading icon.
QPushButton* accentButton(const QIcon& icon, const QString& text, QWidget* parent);
// A centred icon, a title and a line, in a bordered panel.
QFrame* emptyStatePanel(const QPixmap& icon, const QString& title, const QString& line, QWidget* parent);
// A rounded, bordered panel; its content goes in the returned layout.
QFrame* cardFrame(QWidget* parent, QVBoxLayout** content);
// A small rounded label.
QLabel* chip(const QString& text, const QColor& background, const QColor& foreground, QWidget* parent);
QToolButton* iconButton(const QIcon& icon, const QString& tooltip, QWidget* parent);
QLabel* textLine(const QString& text, double size, QFont::Weight weight, const QColor& colour, QWidget* parent);

// One line cut with an ellipsis at the width it is given.
QLabel* elidedLine(const QString& text, double size, const QColor& colour, QWidget* parent);

// Runs `action` when `target` is clicked, as a button would.
void onTap(QWidget* target, std::function<void()> action);

// "Cancel" closes, and answers Return; the red "Delete" closes and then runs `onDelete`.
void confirmDeletion(QWidget* anchor, const QString& title, const QString& text, std::function<void()> onDelete);

} // namespace kv::portfolio
