/*
 * Builds the styled pieces that the distribution views are put together from: card frames, header
 * rows, badges, icons and buttons. Widgets are owned by the parent passed in. Badges and buttons
 * are created through the same setters that change them later, so a state change replaces the
 * whole look and leaves nothing of the old one.
 */
#include "features/distribution/presentation/widgets/distribution_card_parts.h"

#include "core/theme/app_theme.h"
#include "core/widgets/page_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kv::distribution::card_parts {

QFrame* card(const QString& name, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    // The selector names this one object. QLabel derives from QFrame, so a plain QFrame rule would
    // draw the border around every label inside the card too.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(name, core::AppColors::panel.name(), core::AppColors::border.name()));
    return frame;
}

QHBoxLayout* header(core::Glyph glyph, const QString& title, QWidget* parent)
{
    // The row has no parent yet; the caller adds it to a layout and may append badges or buttons
    // first.
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addWidget(iconLabel(glyph, core::AppColors::accent, 18, parent));
    row->addWidget(core::styledLabel(title, 14, QFont::DemiBold, core::AppColors::primaryText, parent));
    return row;
}

QLabel* badge(const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(core::getNormalTextStyle(11, QFont::DemiBold).font);
    // Keeps the badge as small as its text, so a layout cannot stretch the pill.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setBadge(label, QString(), color);
    return label;
}

void setBadge(QLabel* badge, const QString& text, const QColor& color)
{
    badge->setText(text);
    // The background is the text colour at alpha 40 of 255, about 16 percent: grey (179, 179, 179)
    // becomes rgba(179, 179, 179, 40).
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, 40); border-radius: 9px;"
                                        " padding: 2px 8px; }")
                             .arg(color.name())
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue()));
}

QLabel* iconLabel(core::Glyph glyph, const QColor& color, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(core::paintedIcon(glyph, color, size).pixmap(size, size));
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

QPushButton* filledButton(core::Glyph glyph, const QString& title, const QColor& fill, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(core::getNormalTextStyle(12, QFont::DemiBold).font);
    setFilledButton(button, glyph, title, fill);
    return button;
}

void setFilledButton(QPushButton* button, core::Glyph glyph, const QString& title, const QColor& fill)
{
    button->setIcon(core::paintedIcon(glyph, Qt::white, 16));
    button->setText(title);
    // Minimum and maximum height are equal, which fixes the button at 30 px whatever its title.
    // The hover fill is 15 percent brighter than the normal one.
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 6px;"
                                         " padding: 0px 12px; min-height: 30px; max-height: 30px; }"
                                         "QPushButton:hover { background: %2; }")
                              .arg(fill.name(), fill.lighter(115).name()));
}

} // namespace kv::distribution::card_parts
