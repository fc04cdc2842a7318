// The drop shadow of a dialog panel (blur 32, 8 px down, black at 160), as the drop-shadow
// graphics effect draws it, but blurred once: as an effect on the panel it would be blurred
// again on every repaint of anything inside the panel.
#pragma once

#include <QMargins>
#include <QPixmap>
#include <QRect>

class QPainter;
class QWidget;

namespace kv::core {

class PanelShadow {
public:
    // The area the shadow of a panel at `panel` covers.
    static QRect areaAround(const QRect& panel);

    // Paints the shadow that `panel` (by its own background's outline) casts on its parent.
    void paint(QPainter& painter, QWidget* panel);

private:
    void make(QWidget* panel);

    QSize m_madeFor;
    // The shadow of the panel shortened to its corners, and the margins that keep those corners
    // whole when it is stretched to the panel's size.
    QPixmap m_slices;
    QMargins m_corners;
};

} // namespace kv::core
