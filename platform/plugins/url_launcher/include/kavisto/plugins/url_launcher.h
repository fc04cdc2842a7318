#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

void registerUrlLauncherPlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
