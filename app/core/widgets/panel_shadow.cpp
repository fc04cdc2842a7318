#include "core/widgets/panel_shadow.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPixmapCache>
#include <QWidget>
#include <qdrawutil.h>

#include <algorithm>

namespace kv::core {
namespace {

constexpr int kBlur = 32;
constexpr QPoint kOffset(0, 8);
const QColor kColour(0, 0, 0, 160);
// How far in from a corner the blur still feels the corner; past it the shadow is the same all
// along an edge.
constexpr int kCornerReach = 64;

// Keeps the parity of `length`: the effect blurs at half size, pixel pairs must stay pairs.
int shortened(int length)
{
    return std::min(length, 2 * kCornerReach + 2 + length % 2);
}

// `shape` with the straight middle of its sides cut out; `first` gets how much of the start of
// each side is kept (the rest comes from the end).
QImage cornersOf(const QImage& shape, QSize& first)
{
    const QSize whole = shape.size();
    const QSize kept(shortened(whole.width()), shortened(whole.height()));
    first = QSize(kept.width() - kept.width() / 2, kept.height() - kept.height() / 2);
    const QSize last = kept - first;
    QImage corners(kept, QImage::Format_ARGB32_Premultiplied);
    corners.fill(Qt::transparent);
    QPainter painter(&corners);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const bool right : {false, true}) {
        for (const bool bottom : {false, true}) {
            const QSize part(right ? last.width() : first.width(), bottom ? last.height() : first.height());
            const QPoint to(right ? first.width() : 0, bottom ? first.height() : 0);
            const QPoint from(right ? whole.width() - last.width() : 0, bottom ? whole.height() - last.height() : 0);
            painter.drawImage(to, shape, QRect(from, part));
        }
    }
    return corners;
}

// The shadow alone that the drop-shadow effect casts from `shape`, over areaAround(its rect).
// The effect casts it far below the shape, clear of it, so that it can be cut out.
QImage shadowOf(const QImage& shape)
{
    const QRect area = PanelShadow::areaAround(shape.rect());
    // Even, so that the half-size blur pairs the same pixels.
    const int clear = (shape.height() + 2 * kBlur + 1) / 2 * 2;
    auto* effect = new QGraphicsDropShadowEffect;
    effect->setBlurRadius(kBlur);
    effect->setOffset(kOffset + QPoint(0, clear));
    effect->setColor(kColour);
    QGraphicsScene scene;
    scene.addPixmap(QPixmap::fromImage(shape))->setGraphicsEffect(effect);
    // The scene draws only the items that the drawn area meets: the shape stays in it.
    const QRect cast = area.translated(0, clear);
    const QRect drawn = cast.united(shape.rect());
    QImage both(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    both.fill(Qt::transparent);
    QPainter painter(&both);
    scene.render(&painter, QRectF(QPointF(0, 0), drawn.size()), drawn);
    painter.end();
    return both.copy(cast.translated(-drawn.topLeft()));
}

} // namespace

QRect PanelShadow::areaAround(const QRect& panel)
{
    return panel.translated(kOffset).adjusted(-kBlur, -kBlur, kBlur, kBlur);
}

void PanelShadow::make(QWidget* panel)
{
    // The panel's own background, without its content: its outline casts the shadow.
    QImage shape(panel->size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    panel->render(&shape, QPoint(), QRegion(), QWidget::RenderFlags());
    QSize first;
    const QImage corners = cornersOf(shape, first);
    // Dialogs of one look share one blur, whatever their size.
    const QString key = QStringLiteral("kv-panel-shadow-%1x%2-%3")
                            .arg(corners.width())
                            .arg(corners.height())
                            .arg(qHashBits(corners.constBits(), size_t(corners.sizeInBytes())));
    if (!QPixmapCache::find(key, &m_slices)) {
        m_slices = QPixmap::fromImage(shadowOf(corners));
        QPixmapCache::insert(key, m_slices);
    }
    // The middle two pixels of each side stretch; all else is drawn as it is.
    m_corners = QMargins(kBlur + first.width() - 1, kBlur + first.height() - 1, kBlur + corners.width() - first.width() - 1,
                         kBlur + corners.height() - first.height() - 1);
    m_madeFor = panel->size();
}

void PanelShadow::paint(QPainter& painter, QWidget* panel)
{
    if (panel->size() != m_madeFor || m_slices.isNull())
        make(panel);
    qDrawBorderPixmap(&painter, areaAround(panel->geometry()), m_corners, m_slices);
}

} // namespace kv::core
