// Turns the window's drag reports into enter, leave and drop of one widget's area.
#pragma once

#include "core/platform/drop_target_events.h"

#include <QPointer>
#include <QWidget>

namespace kv::app {

class DropZoneTracker {
public:
    struct Callbacks {
        // A drag with files came over the zone (true) or left it (false).
        std::function<void(bool inside)> onHoverChanged;
        // Items were dropped inside the zone. No leave report follows a drop.
        std::function<void(const QStringList& paths)> onDrop;
    };

    DropZoneTracker(QWidget* zone, Callbacks callbacks);
    // The subscription calls back into this object, so it stays where it was made.
    DropZoneTracker(const DropZoneTracker&) = delete;
    DropZoneTracker& operator=(const DropZoneTracker&) = delete;

private:
    void handle(const DropTargetEvent& event);
    bool covers(const QPointF& globalPosition) const;
    void setInside(bool inside);

    QPointer<QWidget> m_zone;
    Callbacks m_callbacks;
    bool m_inside = false;
    EventSubscription m_subscription; // last: ends before the rest goes
};

} // namespace kv::app
