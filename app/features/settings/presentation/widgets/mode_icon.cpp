/*
 * Draws small single-colour icons with QPainter, without image files. paintEvent() picks one
 * drawing routine by the kind given at construction, and each routine sets its own pen and brush
 * from m_color. All coordinates are absolute and assume the fixed size of 24 by 24.
 */
#include "features/settings/presentation/widgets/mode_icon.h"

#include <QPainter>
#include <QPainterPath>


namespace kv::settings {

namespace {

// A four-pointed star centred at c with outer radius r.
QPainterPath star(QPointF c, qreal r)
{
    // Distance of the inner corners from the centre along each axis: a radius of 8 gives 2.4. A
    // larger factor makes the points fatter.
    const qreal waist = r * 0.3;
    QPainterPath path(QPointF(c.x(), c.y() - r));
    path.lineTo(c.x() + waist, c.y() - waist);
    path.lineTo(c.x() + r, c.y());
    path.lineTo(c.x() + waist, c.y() + waist);
    path.lineTo(c.x(), c.y() + r);
    path.lineTo(c.x() - waist, c.y() + waist);
    path.lineTo(c.x() - r, c.y());
    path.lineTo(c.x() - waist, c.y() - waist);
    path.closeSubpath();
    return path;
}

} // namespace

ModeIcon::ModeIcon(Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_color(Qt::white)
{
    setFixedSize(24, 24);
    // Clicks and hovering pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ModeIcon::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void ModeIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (m_kind) {
    case Kind::Sparkles: paintSparkles(painter); break;
    case Kind::BatteryOneBar: paintBattery(painter, 1); break;
    case Kind::BatteryThreeBars: paintBattery(painter, 3); break;
    case Kind::BatteryFull: paintBattery(painter, 4); break;
    case Kind::Gear: paintGear(painter); break;
    case Kind::Check: paintCheck(painter); break;
    }
}

void ModeIcon::paintSparkles(QPainter& painter) const
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawPath(star({10, 13}, 8));
    painter.drawPath(star({18.5, 5.5}, 4));
    painter.drawPath(star({19, 19}, 3));
}

void ModeIcon::paintBattery(QPainter& painter, int bars) const
{
    // Upright battery with up to four bars filled from the bottom.
    const QRectF body(7, 4, 10, 18);
    painter.setPen(QPen(m_color, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(body, 1.5, 1.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawRect(QRectF(10, 2, 4, 2));
    const qreal barHeight = 3.0;
    // Each bar takes 3.9 including its gap. The first spans 16.1 to 19.1 and the fourth starts at
    // 4.4, just below the body's top at 4; a fifth would start at 0.5, outside it.
    for (int i = 0; i < bars; ++i)
        painter.drawRect(QRectF(9, body.bottom() - 2 - (i + 1) * (barHeight + 0.9), 6, barHeight));
}

void ModeIcon::paintGear(QPainter& painter) const
{
    const QPointF c(12, 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    for (int i = 0; i < 8; ++i) {
        // Without save() and restore() each tooth would add its shift and turn to those of the one
        // before.
        painter.save();
        painter.translate(c);
        painter.rotate(i * 45.0);
        // The tooth reaches from 10.5 to 5.5 from the centre, so it overlaps the ring of radius
        // 7.5 and leaves no gap.
        painter.drawRect(QRectF(-2, -10.5, 4, 5));
        painter.restore();
    }
    QPainterPath ring;
    ring.addEllipse(c, 7.5, 7.5);
    QPainterPath hole;
    hole.addEllipse(c, 3, 3);
    // Subtracting the hole leaves it unpainted, so the background shows through.
    painter.drawPath(ring.subtracted(hole));
}

void ModeIcon::paintCheck(QPainter& painter) const
{
    painter.setPen(QPen(m_color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QPointF points[] = {{5, 12.5}, {10, 17.5}, {19, 7}};
    painter.drawPolyline(points, 3);
}

} // namespace kv::settings
