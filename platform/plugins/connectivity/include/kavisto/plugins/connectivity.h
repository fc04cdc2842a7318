#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

// Channel "kavisto/connectivity": check answers {reachability, transport} as the system sees it
// now ("unknown" where it cannot tell). Event channel "kavisto/connectivity/events": one such map
// on every change of the network connections. Without a network-information backend the stream
// stays silent.
void registerConnectivityPlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
