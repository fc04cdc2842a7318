#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

void registerConnectivityPlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
