/*
 * Turns a glyph, a colour and a size into a picture by stroking simple shapes with one
 * round-capped pen. paintedIcon() looks in its cache first and on a miss has glyphPixmap() draw
 * the glyph at two pixel densities; paintedPixmap() goes to glyphPixmap() on every call.
 * glyphPixmap() prepares the transparent canvas, the scale and the pen, then draw() adds the
 * shapes in 24-unit coordinates. The cache is a plain static without a lock, and the pixmaps need
 * a running GUI application.
 */
#include "core/widgets/painted_icons.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace kv::core {
namespace {

// Draws on a 24 x 24 grid.
void draw(QPainter& p, Glyph glyph)
{
    // The shapes rely on the caller's pen, two units wide, and on an empty brush, so closed shapes
    // stay outlines. A stroke reaches one unit beyond its path, so coordinates should stay within
    // 1 to 23 or the edge is cut off. There is no default case: a glyph added to the enum without
    // a case here yields a fully transparent picture.
    switch (glyph) {
    case Glyph::Add:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case Glyph::ArrowUp:
        p.drawLine(QPointF(12, 19), QPointF(12, 5));
        p.drawPolyline(QPolygonF({QPointF(6, 11), QPointF(12, 5), QPointF(18, 11)}));
        break;
    case Glyph::ArrowDown:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawPolyline(QPolygonF({QPointF(6, 13), QPointF(12, 19), QPointF(18, 13)}));
        break;
    case Glyph::ArrowBack:
        p.drawLine(QPointF(19, 12), QPointF(5, 12));
        p.drawPolyline(QPolygonF({QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)}));
        break;
    case Glyph::Refresh: {
        // QPainter takes angles in sixteenths of a degree, counterclockwise from three o'clock.
        // This arc runs from 60 to 340 degrees and leaves an 80 degree gap at the right; it starts
        // near (15.5, 5.9), where the arrowhead below sits.
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 280 * 16);
        p.drawPolyline(QPolygonF({QPointF(13, 3.5), QPointF(16.5, 6), QPointF(13.5, 9)}));
        break;
    }
    case Glyph::Search:
        p.drawEllipse(QRectF(4.5, 4.5, 11, 11));
        // The handle starts on the lens's rim: the circle has its centre at (10, 10) and radius
        // 5.5, so its 45 degree point is about (13.9, 13.9).
        p.drawLine(QPointF(14, 14), QPointF(19.5, 19.5));
        break;
    case Glyph::Close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case Glyph::Work:
        p.drawRoundedRect(QRectF(4, 8, 16, 11), 2, 2);
        p.drawRect(QRectF(9, 5, 6, 3));
        break;
    case Glyph::Logout:
        p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(5, 5), QPointF(5, 19), QPointF(11, 19)}));
        p.drawLine(QPointF(10, 12), QPointF(20, 12));
        p.drawPolyline(QPolygonF({QPointF(16, 8), QPointF(20, 12), QPointF(16, 16)}));
        break;
    case Glyph::Speed:
        // The box is a full circle around (12, 14), of which only the top half is drawn; the
        // needle starts at that centre.
        p.drawArc(QRectF(4, 6, 16, 16), 0, 180 * 16);
        p.drawLine(QPointF(12, 14), QPointF(16, 9));
        break;
    case Glyph::Photos:
        p.drawRoundedRect(QRectF(7, 4, 13, 13), 2, 2);
        // Only the left and bottom edges of the rear picture are drawn, as the front one would
        // cover the rest and there is no fill to hide them.
        p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(4, 20), QPointF(16, 20)}));
        p.drawPolyline(QPolygonF({QPointF(8.5, 15), QPointF(12, 11), QPointF(14, 13), QPointF(16, 11), QPointF(19, 15)}));
        break;
    case Glyph::Book:
        p.drawRoundedRect(QRectF(6, 4, 12, 16), 1.5, 1.5);
        p.drawLine(QPointF(9, 4), QPointF(9, 20));
        break;
    case Glyph::Share:
        p.drawEllipse(QPointF(17, 6), 2.5, 2.5);
        p.drawEllipse(QPointF(7, 12), 2.5, 2.5);
        p.drawEllipse(QPointF(17, 18), 2.5, 2.5);
        // The lines end on the rims, not at the centres, because the unfilled circles would show
        // them inside: (9.2, 10.8) lies about 2.5 from (7, 12), which is the radius.
        p.drawLine(QPointF(9.2, 10.8), QPointF(14.8, 7.2));
        p.drawLine(QPointF(9.2, 13.2), QPointF(14.8, 16.8));
        break;
    case Glyph::Info:
        p.drawEllipse(QRectF(4, 4, 16, 16));
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        // A point drawn with the round-capped pen is a dot as wide as the stroke, two units
        // across.
        p.drawPoint(QPointF(12, 8));
        break;
    case Glyph::Business:
        p.drawRect(QRectF(4, 9, 9, 11));
        p.drawRect(QRectF(13, 5, 7, 15));
        p.drawLine(QPointF(7, 13), QPointF(10, 13));
        p.drawLine(QPointF(7, 16.5), QPointF(10, 16.5));
        break;
    case Glyph::Star: {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // Ten corners, 36 degrees apart, alternate between the outer and the inner radius.
            // With y growing downwards, -90 degrees is the top, so i = 0 gives (12, 4.3). The
            // centre is at 12.8 because the lower tips reach down only to about 19.7, which leaves
            // the star evenly placed between top and bottom.
            const double angle = -M_PI / 2 + i * M_PI / 5;
            const double radius = i % 2 == 0 ? 8.5 : 3.8;
            star << QPointF(12 + radius * std::cos(angle), 12.8 + radius * std::sin(angle));
        }
        p.drawPolygon(star);
        break;
    }
    case Glyph::Link:
        // The corner radius is half the height, so the ends are full half circles. The two links
        // overlap between x = 11 and x = 13.
        p.drawRoundedRect(QRectF(3, 9, 10, 6), 3, 3);
        p.drawRoundedRect(QRectF(11, 9, 10, 6), 3, 3);
        break;
    case Glyph::Palette:
        // From 300 degrees through 300 more, ending at 240, which leaves a 60 degree opening at
        // the bottom. The arc's start is about (16, 18.9), where the next line joins it.
        p.drawArc(QRectF(4, 4, 16, 16), 300 * 16, 300 * 16);
        p.drawLine(QPointF(16, 18.9), QPointF(14, 15.5));
        p.drawPoint(QPointF(9, 9));
        p.drawPoint(QPointF(14, 8));
        p.drawPoint(QPointF(8, 13.5));
        break;
    case Glyph::Eye:
        // The path is built in a lambda called on the spot, as it needs several statements. A
        // quadratic curve reaches only halfway to its control point: with the control at y = 3 and
        // the ends at y = 12, the lid peaks at 7.5.
        p.drawPath([] {
            QPainterPath eye;
            eye.moveTo(3, 12);
            eye.quadTo(12, 3, 21, 12);
            eye.quadTo(12, 21, 3, 12);
            return eye;
        }());
        p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
        break;
    case Glyph::Save:
        p.drawPolygon(QPolygonF({QPointF(5, 4), QPointF(16, 4), QPointF(20, 8), QPointF(20, 20), QPointF(5, 20)}));
        p.drawRect(QRectF(8, 4, 7, 5));
        p.drawRect(QRectF(8, 13, 9, 7));
        break;
    case Glyph::Publish:
        p.drawLine(QPointF(5, 4.5), QPointF(19, 4.5));
        p.drawLine(QPointF(12, 20), QPointF(12, 9));
        p.drawPolyline(QPolygonF({QPointF(7, 14), QPointF(12, 9), QPointF(17, 14)}));
        break;
    case Glyph::Unpublish:
        p.drawLine(QPointF(5, 19.5), QPointF(19, 19.5));
        p.drawLine(QPointF(12, 4), QPointF(12, 15));
        p.drawPolyline(QPolygonF({QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)}));
        break;
    case Glyph::Error:
        p.drawEllipse(QRectF(4, 4, 16, 16));
        p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
        p.drawPoint(QPointF(12, 16.5));
        break;
    case Glyph::Folder:
        p.drawPolygon(QPolygonF({QPointF(3, 6), QPointF(9, 6), QPointF(11, 8), QPointF(21, 8), QPointF(21, 19),
                                 QPointF(3, 19)}));
        break;
    case Glyph::Document:
        p.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(14, 3), QPointF(19, 8), QPointF(19, 21), QPointF(6, 21)}));
        p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
        break;
    case Glyph::Upload:
        p.drawLine(QPointF(12, 15), QPointF(12, 4));
        p.drawPolyline(QPolygonF({QPointF(7, 9), QPointF(12, 4), QPointF(17, 9)}));
        p.drawPolyline(QPolygonF({QPointF(4, 15), QPointF(4, 20), QPointF(20, 20), QPointF(20, 15)}));
        break;
    case Glyph::NewFolder:
        // The same outline as the Folder glyph; the plus is centred at (12, 13.5), the middle of
        // the body between y = 8 and y = 19.
        p.drawPolygon(QPolygonF({QPointF(3, 6), QPointF(9, 6), QPointF(11, 8), QPointF(21, 8), QPointF(21, 19),
                                 QPointF(3, 19)}));
        p.drawLine(QPointF(12, 10.5), QPointF(12, 16.5));
        p.drawLine(QPointF(9, 13.5), QPointF(15, 13.5));
        break;
    case Glyph::Delete:
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(9, 3.5), QPointF(15, 3.5), QPointF(15, 6)}));
        p.drawPolygon(QPolygonF({QPointF(6, 6), QPointF(7, 20.5), QPointF(17, 20.5), QPointF(18, 6)}));
        break;
    case Glyph::Cloud: {
        QPainterPath path;
        path.moveTo(7, 19);
        // Unlike drawArc(), arcTo() takes whole degrees, and it joins the current point to the
        // arc's start with a straight line. The negative spans run clockwise: left puff from
        // bottom to top, then the crown, then the right puff down to (18, 19). The crown ends at
        // (18, 10), exactly where the right puff starts, and closing the path draws the flat base.
        path.arcTo(QRectF(2, 10, 9, 9), 270, -180);
        path.arcTo(QRectF(6, 4, 12, 12), 160, -160);
        path.arcTo(QRectF(14, 10, 8, 9), 90, -180);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case Glyph::Image:
        p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
        p.drawEllipse(QPointF(9, 9.5), 1.5, 1.5);
        p.drawPolyline(QPolygonF({QPointF(4, 17), QPointF(10, 12), QPointF(14, 15.5), QPointF(16.5, 13.5),
                                  QPointF(20, 16.5)}));
        break;
    case Glyph::Key:
        p.drawEllipse(QPointF(7.5, 12), 3.5, 3.5);
        p.drawLine(QPointF(11, 12), QPointF(21, 12));
        p.drawLine(QPointF(18, 12), QPointF(18, 15.5));
        p.drawLine(QPointF(15, 12), QPointF(15, 14.5));
        break;
    case Glyph::Sync:
        // Two arcs of 140 degrees leave gaps of 40 degrees at the right and the left. The second
        // arrowhead is the first turned half a circle around (12, 12): (15.5, 3.5) becomes (8.5,
        // 20.5). Move a point of one and its partner must move too.
        p.drawArc(QRectF(5, 5, 14, 14), 20 * 16, 140 * 16);
        p.drawArc(QRectF(5, 5, 14, 14), 200 * 16, 140 * 16);
        p.drawPolyline(QPolygonF({QPointF(15.5, 3.5), QPointF(18.6, 7.6), QPointF(14.2, 8.6)}));
        p.drawPolyline(QPolygonF({QPointF(8.5, 20.5), QPointF(5.4, 16.4), QPointF(9.8, 15.4)}));
        break;
    case Glyph::CloudUpload: {
        // The same outline as the Cloud glyph, with an arrow inside; a change to one shape needs
        // the same change in the other for the two to match.
        QPainterPath path;
        path.moveTo(7, 19);
        path.arcTo(QRectF(2, 10, 9, 9), 270, -180);
        path.arcTo(QRectF(6, 4, 12, 12), 160, -160);
        path.arcTo(QRectF(14, 10, 8, 9), 90, -180);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(12, 17), QPointF(12, 11));
        p.drawPolyline(QPolygonF({QPointF(9.5, 13.5), QPointF(12, 11), QPointF(14.5, 13.5)}));
        break;
    }
    case Glyph::Check:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 7)}));
        break;
    case Glyph::Lock:
        p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
        // The top half of an ellipse centred at (12, 10) ends at y = 10 on both sides; the two
        // short lines carry it down to the body's top edge at y = 11.
        p.drawArc(QRectF(8, 4, 8, 12), 0, 180 * 16);
        p.drawLine(QPointF(8, 10), QPointF(8, 11));
        p.drawLine(QPointF(16, 10), QPointF(16, 11));
        break;
    case Glyph::Globe:
        p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
        p.drawEllipse(QRectF(8, 3.5, 8, 17));
        p.drawLine(QPointF(3.5, 12), QPointF(20.5, 12));
        break;
    case Glyph::Copy:
        p.drawRoundedRect(QRectF(8.5, 8.5, 12, 12), 2, 2);
        // The rear sheet is left open and stops short of the front one, so no line of it shows
        // through the unfilled front sheet.
        p.drawPolyline(QPolygonF({QPointF(5.5, 15.5), QPointF(3.5, 15.5), QPointF(3.5, 3.5), QPointF(15.5, 3.5),
                                  QPointF(15.5, 5.5)}));
        break;
    case Glyph::Download:
        p.drawLine(QPointF(12, 4), QPointF(12, 15));
        p.drawPolyline(QPolygonF({QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)}));
        p.drawPolyline(QPolygonF({QPointF(4, 15), QPointF(4, 20), QPointF(20, 20), QPointF(20, 15)}));
        break;
    case Glyph::Album:
        p.drawRoundedRect(QRectF(5, 3.5, 14, 17), 1.5, 1.5);
        p.drawLine(QPointF(8, 3.5), QPointF(8, 20.5));
        p.drawPolyline(QPolygonF({QPointF(10, 15), QPointF(12.5, 11.5), QPointF(14.5, 13.5), QPointF(17, 10.5)}));
        break;
    case Glyph::People:
        p.drawEllipse(QPointF(9, 8.5), 3, 3);
        p.drawArc(QRectF(3, 13, 12, 10), 0, 180 * 16);
        p.drawEllipse(QPointF(16.5, 9.5), 2.3, 2.3);
        // This shoulder arc spans 160 degrees rather than 180, so its left end stops short on the
        // side of the front figure.
        p.drawArc(QRectF(13, 14.5, 8, 8), 0, 160 * 16);
        break;
    case Glyph::Clock:
        p.drawEllipse(QRectF(4, 4, 16, 16));
        p.drawPolyline(QPolygonF({QPointF(12, 7.5), QPointF(12, 12), QPointF(15, 14)}));
        break;
    case Glyph::Skip:
        p.drawPolygon(QPolygonF({QPointF(6, 6), QPointF(14, 12), QPointF(6, 18)}));
        p.drawLine(QPointF(18, 6), QPointF(18, 18));
        break;
    case Glyph::Compress:
        p.drawPolyline(QPolygonF({QPointF(4, 10), QPointF(10, 10), QPointF(10, 4)}));
        p.drawPolyline(QPolygonF({QPointF(14, 4), QPointF(14, 10), QPointF(20, 10)}));
        p.drawPolyline(QPolygonF({QPointF(4, 14), QPointF(10, 14), QPointF(10, 20)}));
        p.drawPolyline(QPolygonF({QPointF(14, 20), QPointF(14, 14), QPointF(20, 14)}));
        break;
    case Glyph::CheckCircle:
        p.drawEllipse(QRectF(4, 4, 16, 16));
        p.drawPolyline(QPolygonF({QPointF(8.5, 12.5), QPointF(11, 15), QPointF(16, 9.5)}));
        break;
    case Glyph::Edit:
        p.drawPolygon(QPolygonF({QPointF(4, 20), QPointF(5, 15.5), QPointF(15.5, 5), QPointF(19, 8.5),
                                 QPointF(8.5, 19)}));
        p.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
        break;
    case Glyph::Notes:
        p.drawRoundedRect(QRectF(4.5, 3.5, 15, 17), 2, 2);
        p.drawLine(QPointF(8, 8.5), QPointF(16, 8.5));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        p.drawLine(QPointF(8, 15.5), QPointF(13, 15.5));
        break;
    case Glyph::ArrowForward:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawPolyline(QPolygonF({QPointF(13, 6), QPointF(19, 12), QPointF(13, 18)}));
        break;
    case Glyph::Grid:
        // The squares lie 3 units apart; the strokes take one unit from each side and leave one
        // unit clear between them.
        for (const QRectF& r : {QRectF(4, 4, 6.5, 6.5), QRectF(13.5, 4, 6.5, 6.5), QRectF(4, 13.5, 6.5, 6.5),
                                QRectF(13.5, 13.5, 6.5, 6.5)})
            p.drawRect(r);
        break;
    case Glyph::List:
        for (const qreal y : {6.0, 12.0, 18.0}) {
            p.drawPoint(QPointF(5, y));
            p.drawLine(QPointF(9, y), QPointF(20, y));
        }
        break;
    case Glyph::StarFilled: {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // A larger star than the outlined one, with its own radii and centre; even steps are
            // the tips.
            const double radius = i % 2 ? 4.2 : 9.0;
            const double angle = -M_PI / 2 + i * M_PI / 5;
            star << QPointF(12 + radius * std::cos(angle), 12.5 + radius * std::sin(angle));
        }
        // Filled with the pen's own colour, so fill and outline read as one shape. The brush stays
        // set afterwards, so anything drawn later with this painter would be filled too.
        p.setBrush(p.pen().color());
        p.drawPolygon(star);
        break;
    }
    case Glyph::BrokenImage:
        p.drawPolyline(QPolygonF({QPointF(4, 13), QPointF(4, 4), QPointF(20, 4), QPointF(20, 11)}));
        p.drawPolyline(QPolygonF({QPointF(4, 16), QPointF(8, 13), QPointF(12, 16), QPointF(16, 12), QPointF(20, 15)}));
        p.drawPolyline(QPolygonF({QPointF(4, 19), QPointF(4, 20), QPointF(20, 20), QPointF(20, 18)}));
        break;
    case Glyph::AddPhoto:
        p.drawRoundedRect(QRectF(3, 7, 14, 13), 2, 2);
        p.drawEllipse(QRectF(7, 10.5, 6, 6));
        p.drawLine(QPointF(19, 3), QPointF(19, 9));
        p.drawLine(QPointF(16, 6), QPointF(22, 6));
        break;
    case Glyph::Calendar:
        p.drawRoundedRect(QRectF(4, 6, 16, 14), 2, 2);
        p.drawLine(QPointF(4, 10), QPointF(20, 10));
        p.drawLine(QPointF(8, 4), QPointF(8, 7));
        p.drawLine(QPointF(16, 4), QPointF(16, 7));
        break;
    case Glyph::DragHandle:
        for (const qreal x : {9.0, 15.0})
            for (const qreal y : {6.0, 12.0, 18.0})
                p.drawPoint(QPointF(x, y));
        break;
    case Glyph::Camera:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 5, 5);
        p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
        p.drawPoint(QPointF(16.5, 7.5));
        break;
    case Glyph::FacebookF:
        p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
        p.drawPolyline(QPolygonF({QPointF(15, 8), QPointF(13.5, 8), QPointF(12.5, 9), QPointF(12.5, 20.5)}));
        p.drawLine(QPointF(10, 13), QPointF(15, 13));
        break;
    case Glyph::AtSign:
        p.drawEllipse(QRectF(9, 9, 6, 6));
        // Negative angles run clockwise: from 40 degrees below three o'clock, around the bottom,
        // left and top, to 40 degrees above it. The 80 degree gap at the right makes room for the
        // tail.
        p.drawArc(QRectF(4, 4, 16, 16), -40 * 16, -280 * 16);
        p.drawPolyline(QPolygonF({QPointF(15, 9), QPointF(15, 14), QPointF(17, 16), QPointF(19, 14.5)}));
        break;
    case Glyph::PlayCircle:
        p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
        p.drawPolygon(QPolygonF({QPointF(10, 8.5), QPointF(16, 12), QPointF(10, 15.5)}));
        break;
    case Glyph::MusicNote:
        p.drawEllipse(QRectF(6, 15, 5, 4));
        // The stem stands at x = 11, the right edge of the note's head, and starts at the head's
        // middle height.
        p.drawLine(QPointF(11, 17), QPointF(11, 5));
        p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(17, 7), QPointF(17, 10), QPointF(11, 8)}));
        break;
    case Glyph::PushPin:
        p.drawPolygon(QPolygonF({QPointF(9, 4), QPointF(15, 4), QPointF(14, 10), QPointF(17, 14), QPointF(7, 14),
                                 QPointF(10, 10)}));
        p.drawLine(QPointF(12, 14), QPointF(12, 20));
        break;
    case Glyph::LinkOff:
        // Narrower than the pills of the Link glyph, so that a gap of two units separates them
        // where those overlap.
        p.drawRoundedRect(QRectF(3, 9, 8, 6), 3, 3);
        p.drawRoundedRect(QRectF(13, 9, 8, 6), 3, 3);
        p.drawLine(QPointF(5, 5), QPointF(19, 19));
        break;
    case Glyph::Quilt:
        p.drawRect(QRectF(4, 4, 7, 10));
        p.drawRect(QRectF(13, 4, 7, 6));
        p.drawRect(QRectF(4, 16, 7, 4));
        p.drawRect(QRectF(13, 12, 7, 8));
        break;
    case Glyph::Carousel:
        p.drawRect(QRectF(7, 5, 10, 14));
        p.drawLine(QPointF(4, 7), QPointF(4, 17));
        p.drawLine(QPointF(20, 7), QPointF(20, 17));
        break;
    }
}

QPixmap glyphPixmap(Glyph glyph, const QColor& color, int size, qreal ratio)
{
    // The canvas is sized in device pixels: size 16 at ratio 2 makes 32 x 32. The ratio has to be
    // set before the painter opens, as the painter then works in logical units and the scale below
    // need not include it.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's pixels are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid to the logical size, and scales the pen with it: at size 16 the factor
    // is 2/3, so the stroke is about 1.33 logical pixels wide.
    painter.scale(size / 24.0, size / 24.0);
    painter.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    draw(painter, glyph);
    return pixmap;
}

} // namespace

QIcon paintedIcon(Glyph glyph, const QColor& color, int size)
{
    // The program draws a few dozen kinds; a bound keeps a caller that varies them from growing it.
    static QCache<quint64, QIcon> icons(512);
    // Colour with alpha in the top 32 bits, then 16 bits each of size and glyph: opaque white at
    // size 16 with the first glyph gives 0xFFFFFFFF00100000. The narrowing casts keep a field from
    // spilling into its neighbour, so sizes must stay below 65536 to have distinct keys.
    const quint64 key = quint64(color.rgba()) << 32 | quint64(quint16(size)) << 16 | quint64(quint16(glyph));
    // The cache owns the icon and may delete it at a later insert, so callers get a copy, which is
    // cheap because QIcon shares its data.
    if (const QIcon* kept = icons.object(key))
        return *kept;
    auto* icon = new QIcon;
    // Holds both densities, so that QIcon can pick the one that suits the screen it is painted on.
    for (const qreal ratio : {1.0, 2.0})
        icon->addPixmap(glyphPixmap(glyph, color, size, ratio));
    // Copied before the insert, because insert() takes ownership and the pointer must not be
    // relied on afterwards. Each entry has the default cost of 1, so the cache's limit is a number
    // of icons, not of pixels.
    const QIcon drawn = *icon;
    icons.insert(key, icon);
    return drawn;
}

QPixmap paintedPixmap(Glyph glyph, const QColor& color, int size)
{
    // Nothing is cached here, so code that paints often should keep the result. The pixmap carries
    // ratio 2 and still lays out at `size` logical pixels.
    return glyphPixmap(glyph, color, size, 2.0);
}

} // namespace kv::core
