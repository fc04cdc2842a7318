// Pieces the distribution page's cards share: the card frame, its header row and badges.
#pragma once

#include "core/widgets/painted_icons.h"

#include <QColor>
#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace kv::distribution::card_parts {

// A rounded panel named `name`, with no layout yet.
QFrame* card(const QString& name, QWidget* parent);
// The icon and title that lead a card's header.
QHBoxLayout* header(core::Glyph glyph, const QString& title, QWidget* parent);
// A small rounded label: `color` text on a faint background of the same colour.
QLabel* badge(const QColor& color, QWidget* parent);
void setBadge(QLabel* badge, const QString& text, const QColor& color);
QLabel* iconLabel(core::Glyph glyph, const QColor& color, int size, QWidget* parent);
// A filled button with a white icon and title.
QPushButton* filledButton(core::Glyph glyph, const QString& title, const QColor& fill, QWidget* parent);
void setFilledButton(QPushButton* button, core::Glyph glyph, const QString& title, const QColor& fill);

} // namespace kv::distribution::card_parts
