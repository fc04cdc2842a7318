/*
 * Draws a rounded fill over a paler track and moves it with one reused animation. setTarget and
 * jumpTo decide where the bar is heading, the animation's value callback carries the drawn
 * fraction there, and painting reads that drawn fraction alone. The callback and paintEvent both
 * round through fillPixels, so a skipped repaint would have drawn the same fill.
 */
#include "features/photo_selection/presentation/widgets/animated_bar.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace kv::photo_selection {

AnimatedBar::AnimatedBar(const QColor& color, const QColor& backdrop, int height, int durationMs, QWidget* parent)
    : QWidget(parent), m_color(color), m_backdrop(backdrop), m_animation(new QVariantAnimation(this))
{
    // Qt clears nothing behind an opaque widget, so paintEvent has to cover the whole rectangle,
    // corners included, before it draws the rounded shapes.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation->setDuration(durationMs);
    // Eased out only: a run retargets the bar more often than it takes to glide, and an easing that
    // starts slowly each time kept the bar far behind the count.
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const int drawn = fillPixels();
        m_shown = value.toDouble();
        if (fillPixels() != drawn)
            update();
    });
}

void AnimatedBar::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void AnimatedBar::setTarget(double fraction)
{
    const double target = std::clamp(fraction, 0.0, 1.0);
    if (target == m_target)
        return;
    m_target = target;
    m_animation->stop();
    // Starts from what is drawn now, not from the old target, so a retarget in mid-glide goes on
    // without a jump.
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(target);
    m_animation->start();
}

void AnimatedBar::jumpTo(double fraction)
{
    // A glide still running would overwrite m_shown at its next step.
    m_animation->stop();
    m_target = std::clamp(fraction, 0.0, 1.0);
    m_shown = m_target;
    update();
}

int AnimatedBar::fillPixels() const
{
    // For example, a width of 200 at a pixel ratio of 1.5 and a fraction of 0.333 gives 99.9, so
    // 100 device pixels.
    return int(std::lround(width() * devicePixelRatioF() * m_shown));
}

int AnimatedBar::durationMs() const
{
    return m_animation->duration();
}

void AnimatedBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_backdrop);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    QColor track = m_color;
    track.setAlphaF(0.18f);
    painter.setBrush(track);
    painter.drawRoundedRect(rect(), radius, radius);
    const int fill = fillPixels();
    if (fill <= 0)
        return;
    painter.setBrush(m_color);
    painter.drawRoundedRect(QRectF(0, 0, fill / devicePixelRatioF(), height()), radius, radius);
}

} // namespace kv::photo_selection
