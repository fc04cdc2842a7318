/*
 * Draws its source faded and shrunk by one progress value, which setProgress limits to 0 to 1
 * before asking for a repaint. The scale stays at or below 1, so the drawing keeps within the
 * source's bounds.
 */
#include "features/digital_album/presentation/widgets/fade_grow_effect.h"

#include <QPainter>

#include <algorithm>

namespace kv::digital_album {

FadeGrowEffect::FadeGrowEffect(QObject* parent)
    : QGraphicsEffect(parent)
{
}

void FadeGrowEffect::setProgress(qreal progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    update();
}

void FadeGrowEffect::draw(QPainter* painter)
{
    if (m_progress >= 1) {
        drawSource(painter);
        return;
    }
    if (m_progress <= 0)
        return;
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QRectF area(offset, source.deviceIndependentSize());
    const qreal scale = scaleAt(m_progress);
    painter->save();
    painter->setOpacity(painter->opacity() * m_progress);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Moves the centre to the origin, scales, and moves back; progress 0.5 gives scale 0.9.
    painter->translate(area.center());
    painter->scale(scale, scale);
    painter->translate(-area.center());
    painter->drawPixmap(area.topLeft(), source);
    painter->restore();
}

} // namespace kv::digital_album
