// Registers the platform plug-ins with the engine, in their fixed order.
#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv {

void RegisterGeneratedPlugins(PluginRegistry& registry);

} // namespace kv
