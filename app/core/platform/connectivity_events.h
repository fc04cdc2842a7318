// Reports of changes to the computer's network connections, from the platform.
#pragma once

#include "core/platform/platform_event_stream.h"

#include <functional>

namespace kv::app {

class ConnectivityEvents {
public:
    // Calls onChange on every reported change; the report says nothing reliable about the
    // internet, so it serves only as a trigger to test reachability.
    [[nodiscard]] static EventSubscription subscribe(std::function<void()> onChange);
};

} // namespace kv::app
