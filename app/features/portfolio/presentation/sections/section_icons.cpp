/*
 * Paints each glyph as vector strokes on a transparent pixmap with two device pixels per unit of
 * size. sectionIcon() wraps the result of sectionPixmap(), which prepares the painter and then
 * calls draw(). That order matters: draw() sets neither scale nor pen and relies on the grid
 * scaling and the round 2-unit pen being in place.
 */
#include "features/portfolio/presentation/sections/section_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace kv::portfolio {
namespace {

// Strokes take their colour from the painter's pen; the colour passed in serves only to fill the
// solid star. There is no default case, so a glyph without a case here comes out as an empty
// pixmap.
void draw(QPainter& p, SectionGlyph glyph, const QColor& color)
{
    switch (glyph) {
    case SectionGlyph::Edit:
        p.drawPolygon(QPolygonF({QPointF(5, 19), QPointF(6, 15), QPointF(16, 5), QPointF(19, 8), QPointF(9, 18)}));
        p.drawLine(QPointF(14, 7), QPointF(17, 10));
        break;
    case SectionGlyph::Grid:
        // The squares run from 4 to 10.5 and from 13.5 to 20. Half the pen width falls inside each
        // gap edge, so 1 of the 3 units between them stays clear.
        for (const QRectF& r : {QRectF(4, 4, 6.5, 6.5), QRectF(13.5, 4, 6.5, 6.5), QRectF(4, 13.5, 6.5, 6.5),
                                QRectF(13.5, 13.5, 6.5, 6.5)})
            p.drawRect(r);
        break;
    case SectionGlyph::List:
        for (const qreal y : {6.0, 12.0, 18.0}) {
            // With a round cap, a point is painted as a dot as wide as the pen, here 2 units.
            p.drawPoint(QPointF(5, y));
            p.drawLine(QPointF(9, y), QPointF(20, y));
        }
        break;
    case SectionGlyph::Check:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 7)}));
        break;
    case SectionGlyph::StarFilled:
    case SectionGlyph::StarOutline: {
        QPolygonF star;
        // Ten corners 36 degrees apart alternate between the outer radius 9 and the inner 4.2. The
        // start at -90 degrees points up because y grows downwards: corner 0 is (12, 3.5) and
        // corner 1 about (14.5, 9.1).
        for (int i = 0; i < 10; ++i) {
            const double radius = i % 2 ? 4.2 : 9.0;
            const double angle = -M_PI / 2 + i * M_PI / 5;
            star << QPointF(12 + radius * std::cos(angle), 12.5 + radius * std::sin(angle));
        }
        // Both stars share one outline, and only the brush differs. It need not be reset, since a
        // painter draws a single glyph.
        if (glyph == SectionGlyph::StarFilled)
            p.setBrush(color);
        p.drawPolygon(star);
        break;
    }
    case SectionGlyph::BrokenImage:
        // The frame is left open at the sides: its upper part stops at y 13 and 11, the lower part
        // starts again at 19 and 18, and the zigzag runs through the gap.
        p.drawPolyline(QPolygonF({QPointF(4, 13), QPointF(4, 4), QPointF(20, 4), QPointF(20, 11)}));
        p.drawPolyline(QPolygonF({QPointF(4, 16), QPointF(8, 13), QPointF(12, 16), QPointF(16, 12), QPointF(20, 15)}));
        p.drawPolyline(QPolygonF({QPointF(4, 19), QPointF(4, 20), QPointF(20, 20), QPointF(20, 18)}));
        break;
    case SectionGlyph::AddPhoto:
        // The body stops at x 17 and starts at y 7, which leaves the upper right corner to the
        // plus sign centred on (19, 6).
        p.drawRoundedRect(QRectF(3, 7, 14, 13), 2, 2);
        p.drawEllipse(QRectF(7, 10.5, 6, 6));
        p.drawLine(QPointF(19, 3), QPointF(19, 9));
        p.drawLine(QPointF(16, 6), QPointF(22, 6));
        break;
    case SectionGlyph::Calendar:
        p.drawRoundedRect(QRectF(4, 6, 16, 14), 2, 2);
        p.drawLine(QPointF(4, 10), QPointF(20, 10));
        p.drawLine(QPointF(8, 4), QPointF(8, 7));
        p.drawLine(QPointF(16, 4), QPointF(16, 7));
        break;
    case SectionGlyph::DragHandle:
        for (const qreal x : {9.0, 15.0})
            for (const qreal y : {6.0, 12.0, 18.0})
                p.drawPoint(QPointF(x, y));
        break;
    case SectionGlyph::Camera:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 5, 5);
        p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
        p.drawPoint(QPointF(16.5, 7.5));
        break;
    case SectionGlyph::FacebookF:
        p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
        p.drawPolyline(QPolygonF({QPointF(15, 8), QPointF(13.5, 8), QPointF(12.5, 9), QPointF(12.5, 20.5)}));
        p.drawLine(QPointF(10, 13), QPointF(15, 13));
        break;
    case SectionGlyph::Briefcase:
        p.drawRoundedRect(QRectF(3.5, 8, 17, 11), 2, 2);
        p.drawRect(QRectF(9, 5, 6, 3));
        p.drawLine(QPointF(3.5, 13), QPointF(20.5, 13));
        break;
    case SectionGlyph::AtSign:
        p.drawEllipse(QRectF(9, 9, 6, 6));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at -40 and sweeping -280 goes clockwise round to +40, leaving an opening of 80
        // degrees on the right for the tail.
        p.drawArc(QRectF(4, 4, 16, 16), -40 * 16, -280 * 16);
        p.drawPolyline(QPolygonF({QPointF(15, 9), QPointF(15, 14), QPointF(17, 16), QPointF(19, 14.5)}));
        break;
    case SectionGlyph::PlayCircle:
        p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
        p.drawPolygon(QPolygonF({QPointF(10, 8.5), QPointF(16, 12), QPointF(10, 15.5)}));
        break;
    case SectionGlyph::MusicNote:
        p.drawEllipse(QRectF(6, 15, 5, 4));
        p.drawLine(QPointF(11, 17), QPointF(11, 5));
        p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(17, 7), QPointF(17, 10), QPointF(11, 8)}));
        break;
    case SectionGlyph::PushPin:
        p.drawPolygon(QPolygonF({QPointF(9, 4), QPointF(15, 4), QPointF(14, 10), QPointF(17, 14), QPointF(7, 14),
                                 QPointF(10, 10)}));
        p.drawLine(QPointF(12, 14), QPointF(12, 20));
        break;
    case SectionGlyph::Globe:
        p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
        p.drawEllipse(QRectF(8.5, 3.5, 7, 17));
        p.drawLine(QPointF(3.5, 12), QPointF(20.5, 12));
        break;
    case SectionGlyph::ChainLink:
        // The links span 3 to 13 and 11 to 21, so they overlap by 2 units and look joined.
        p.drawRoundedRect(QRectF(3, 9, 10, 6), 3, 3);
        p.drawRoundedRect(QRectF(11, 9, 10, 6), 3, 3);
        break;
    case SectionGlyph::LinkOff:
        // Here the links end at 11 and start again at 13, so they stand apart under the slash.
        p.drawRoundedRect(QRectF(3, 9, 8, 6), 3, 3);
        p.drawRoundedRect(QRectF(13, 9, 8, 6), 3, 3);
        p.drawLine(QPointF(5, 5), QPointF(19, 19));
        break;
    case SectionGlyph::Quilt:
        // Both columns fill 4 to 20 with a gap of 2: 10 + 2 + 4 on the left and 6 + 2 + 8 on the
        // right.
        p.drawRect(QRectF(4, 4, 7, 10));
        p.drawRect(QRectF(13, 4, 7, 6));
        p.drawRect(QRectF(4, 16, 7, 4));
        p.drawRect(QRectF(13, 12, 7, 8));
        break;
    case SectionGlyph::Carousel:
        p.drawRect(QRectF(7, 5, 10, 14));
        p.drawLine(QPointF(4, 7), QPointF(4, 17));
        p.drawLine(QPointF(20, 7), QPointF(20, 17));
        break;
    }
}

} // namespace

QPixmap sectionPixmap(SectionGlyph glyph, const QColor& color, int size)
{
    const qreal ratio = 2.0;
    // Size 18 gives 36 x 36 real pixels. With the device pixel ratio set, the painter still works
    // in 18 units, so the scale below needs no factor for the ratio.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid to the asked size, pen included: at size 18 the factor is 0.75 and the
    // 2-unit pen becomes 1.5 wide.
    painter.scale(size / 24.0, size / 24.0);
    painter.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    draw(painter, glyph, color);
    return pixmap;
}

QIcon sectionIcon(SectionGlyph glyph, const QColor& color, int size)
{
    // The colour is painted into the pixmap, so a change of colour needs a new icon.
    return QIcon(sectionPixmap(glyph, color, size));
}

} // namespace kv::portfolio
