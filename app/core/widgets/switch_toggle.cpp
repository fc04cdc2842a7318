/*
 * Paints a check box as a sliding switch, reading the checked state on every repaint and leaving
 * the toggling to QCheckBox.
 */
#include "core/widgets/switch_toggle.h"

#include "core/theme/app_theme.h"

#include <QPainter>

namespace kv::core {

SwitchToggle::SwitchToggle(QWidget* parent) : QCheckBox(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void SwitchToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(isChecked() ? AppColors::accent : AppColors::border);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // At the fixed 40 x 22 size the track is 39 x 21, so the knob is 15 across with 3 px around
    // it; its left edge is at 3.5 when off and 39.5 - 3 - 15 = 21.5 when on.
    const qreal knob = track.height() - 6;
    const qreal x = isChecked() ? track.right() - 3 - knob : track.left() + 3;
    painter.setBrush(isChecked() ? QColor(Qt::white) : AppColors::secondaryText);
    painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
}

} // namespace kv::core
