#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

void registerDeviceInfoPlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
