// Files and folders dragged from the desktop over the application window.
#pragma once

#include "core/platform/platform_event_stream.h"

#include <QPointF>
#include <QStringList>

#include <functional>
#include <optional>

namespace kv::app {

struct DropTargetEvent {
    enum class Kind { enter, move, exit, drop };
    Kind kind = Kind::enter;
    QPointF position;       // in the window's view, logical pixels; none for exit
    QPointF globalPosition; // on the screen
    QStringList paths;      // drop only: absolute local paths of the dropped items

    bool operator==(const DropTargetEvent&) const = default;
    // None when the platform sent something else.
    static std::optional<DropTargetEvent> fromValue(const Value& value);
};

class DropTargetEvents {
public:
    [[nodiscard]] static EventSubscription subscribe(std::function<void(const DropTargetEvent&)> onEvent);
};

} // namespace kv::app
