#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

void registerDropTargetPlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
