/*
 * Keeps the button's text, icon and enabled state in step with one busy flag. setLook() and
 * setBusy() store their values and end in refresh(), which also starts or stops the timer that
 * turns the ring.
 */
#include "features/portfolio/presentation/widgets/busy_action_button.h"

#include <QPainter>

namespace kv::portfolio {
namespace {

QIcon ringIcon(int angle)
{
    QIcon icon;
    // One pixmap for normal and one for double pixel density, so the ring stays sharp on both.
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(16, 16) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(Qt::white, 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // drawArc() counts in sixteenths of a degree, counter-clockwise; the minus makes a growing
        // angle turn clockwise, and 270 leaves a quarter open.
        painter.drawArc(QRectF(2, 2, 12, 12), -angle * 16, 270 * 16);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

BusyActionButton::BusyActionButton(QWidget* parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    m_spin.setInterval(40);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        // 24 degrees every 40 ms is a full turn in 15 steps, or 600 ms.
        m_angle = (m_angle + 24) % 360;
        setIcon(ringIcon(m_angle));
    });
}

void BusyActionButton::setLook(const QIcon& icon, const QString& label, const QString& busyLabel, const QColor& background)
{
    m_icon = icon;
    m_label = label;
    m_busyLabel = busyLabel;
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #FFFFFF; border: none; }"
                                 " QPushButton:disabled { background: %2; color: #F0F0F0; }")
                      .arg(background.name(), background.darker(140).name()));
    refresh();
}

void BusyActionButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    refresh();
}

void BusyActionButton::refresh()
{
    setText(m_busy ? m_busyLabel : m_label);
    setEnabled(!m_busy);
    if (m_busy) {
        setIcon(ringIcon(m_angle));
        m_spin.start();
    } else {
        m_spin.stop();
        setIcon(m_icon);
    }
}

} // namespace kv::portfolio
