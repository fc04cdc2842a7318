/*
 * Paints a progress circle in one of two modes, chosen by whether m_fraction holds a value.
 * setFraction() switches between them and starts or stops the timer that turns the spinner, and
 * paintEvent() draws from the stored fraction or angle.
 */
#include "features/photo_selection/presentation/widgets/handover/progress_ring.h"

#include "core/theme/app_theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kv::photo_selection::handover {

ProgressRing::ProgressRing(int side, int stroke, const QColor& colour, QWidget* parent)
    : QWidget(parent)
    , m_stroke(stroke)
    , m_colour(colour)
{
    setFixedSize(side, side);
    // Steps of 24 degrees every 40 ms make a full turn in 15 ticks, or 600 ms.
    m_turn.setInterval(40);
    connect(&m_turn, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 24) % 360;
        update();
    });
    setFraction(std::nullopt);
}

void ProgressRing::setFraction(std::optional<double> fraction)
{
    // Out-of-range values are clamped, so 1.2 is shown as 100%.
    m_fraction = fraction ? std::optional<double>(std::clamp(*fraction, 0.0, 1.0)) : std::nullopt;
    if (m_fraction)
        m_turn.stop();
    else
        m_turn.start();
    update();
}

QString ProgressRing::centreText() const
{
    if (!m_fraction)
        return {};
    // Rounds down, so 0.999 reads 99% and 100% appears just for a full ring.
    return QString::number(int(std::floor(*m_fraction * 100))) + QLatin1Char('%');
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the pen's width falls outside the drawn path; a stroke of 8 gives an inset of 5,
    // which keeps the ring inside the widget.
    const qreal inset = m_stroke / 2.0 + 1;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPen pen(m_colour, m_stroke, Qt::SolidLine, Qt::RoundCap);
    if (!m_fraction) {
        painter.setPen(pen);
        // Qt counts arcs in sixteenths of a degree, anticlockwise, so the negated angle turns the
        // spinner clockwise.
        painter.drawArc(box, -m_angle * 16, 100 * 16);
        return;
    }
    QColor track = m_colour;
    track.setAlpha(50);
    painter.setPen(QPen(track, m_stroke));
    painter.drawEllipse(box);
    painter.setPen(pen);
    // Starts at twelve o'clock and runs clockwise through the negative span: 0.25 gives -1440, a
    // quarter turn.
    painter.drawArc(box, 90 * 16, -int(std::round(*m_fraction * 360 * 16)));
    painter.setPen(core::AppColors::primaryText);
    // The text grows with the ring, 19.2 at a width of 96, but not below 10.
    QFont font = core::getNormalTextStyle(std::max(10.0, width() / 5.0), QFont::Bold).font;
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, centreText());
}

} // namespace kv::photo_selection::handover
