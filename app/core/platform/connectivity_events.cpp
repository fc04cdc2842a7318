/*
 * Subscribes to one platform event channel and runs the callback for each event, ignoring the
 * event's value.
 */
#include "core/platform/connectivity_events.h"

namespace kv::app {

EventSubscription ConnectivityEvents::subscribe(std::function<void()> onChange)
{
    return subscribeToPlatformEvents(QStringLiteral("kavisto/connectivity/events"),
                                     [onChange = std::move(onChange)](const Value&) { onChange(); });
}

} // namespace kv::app
