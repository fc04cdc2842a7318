#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

// Channel "kavisto/device_info": getCpuCount answers the number of active CPU cores (at least 1).
void registerDeviceInfoPlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
