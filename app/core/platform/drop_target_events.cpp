/*
 * Decodes the platform's loosely typed drag reports into DropTargetEvent and passes them to a
 * subscriber. A report whose event name is missing or unknown yields no event and is only logged,
 * while missing coordinates or paths fall back to defaults.
 */
#include "core/platform/drop_target_events.h"

#include "core/logging/log_categories.h"

namespace kv::app {

namespace {

// Accepts a coordinate sent as an integer or a double. A missing key or another type counts as 0,
// so the result cannot be told from a real 0.
double number(const Value& map, const char* key)
{
    const Value* value = map.find(QString::fromLatin1(key));
    if (!value)
        return 0;
    if (value->isDouble())
        return value->toDouble();
    return value->isInt() ? double(value->toInt()) : 0;
}

} // namespace

std::optional<DropTargetEvent> DropTargetEvent::fromValue(const Value& value)
{
    const Value* kind = value.find(QStringLiteral("event"));
    if (!kind || !kind->isString())
        return std::nullopt;
    DropTargetEvent event;
    const QString& name = kind->toString();
    if (name == QLatin1String("enter"))
        event.kind = Kind::enter;
    else if (name == QLatin1String("move"))
        event.kind = Kind::move;
    else if (name == QLatin1String("exit"))
        event.kind = Kind::exit;
    else if (name == QLatin1String("drop"))
        event.kind = Kind::drop;
    else
        return std::nullopt;
    event.position = QPointF(number(value, "x"), number(value, "y"));
    event.globalPosition = QPointF(number(value, "globalX"), number(value, "globalY"));
    // Read for every kind of event, not just a drop. Entries that are not strings are skipped one
    // by one, and the rest keep their order.
    if (const Value* paths = value.find(QStringLiteral("paths")); paths && paths->isList()) {
        for (const Value& path : paths->toList()) {
            if (path.isString())
                event.paths << path.toString();
        }
    }
    return event;
}

EventSubscription DropTargetEvents::subscribe(std::function<void(const DropTargetEvent&)> onEvent)
{
    return subscribeToPlatformEvents(QStringLiteral("kavisto/drop_target/events"),
                                     [onEvent = std::move(onEvent)](const Value& value) {
                                         if (const auto event = DropTargetEvent::fromValue(value))
                                             onEvent(*event);
                                         else
                                             qCWarning(lcChannels).noquote() << "⚠️ Unknown drop report" << value.debugString();
                                     });
}

} // namespace kv::app
