/*
 * Hit-tests drag reports against the widget by global position and keeps one flag, m_inside, so
 * that hover callbacks fire only when it flips. Reports start flowing once the constructor
 * subscribes.
 */
#include "core/platform/drop_zone_tracker.h"

namespace kv::app {

DropZoneTracker::DropZoneTracker(QWidget* zone, Callbacks callbacks) : m_zone(zone), m_callbacks(std::move(callbacks))
{
    m_subscription = DropTargetEvents::subscribe([this](const DropTargetEvent& event) { handle(event); });
}

bool DropZoneTracker::covers(const QPointF& globalPosition) const
{
    // The QPointer reads null once the widget is destroyed, so late reports count as outside.
    if (!m_zone || !m_zone->isVisible())
        return false;
    return m_zone->rect().contains(m_zone->mapFromGlobal(globalPosition.toPoint()));
}

void DropZoneTracker::setInside(bool inside)
{
    if (m_inside == inside)
        return;
    m_inside = inside;
    if (m_callbacks.onHoverChanged)
        m_callbacks.onHoverChanged(inside);
}

void DropZoneTracker::handle(const DropTargetEvent& event)
{
    switch (event.kind) {
    case DropTargetEvent::Kind::enter:
    case DropTargetEvent::Kind::move:
        setInside(covers(event.globalPosition));
        break;
    case DropTargetEvent::Kind::exit:
        setInside(false);
        break;
    case DropTargetEvent::Kind::drop:
        if (!covers(event.globalPosition)) {
            setInside(false);
            break;
        }
        // Cleared directly, because setInside(false) would report a leave before the drop.
        m_inside = false;
        if (m_callbacks.onDrop)
            m_callbacks.onDrop(event.paths);
        break;
    }
}

} // namespace kv::app
