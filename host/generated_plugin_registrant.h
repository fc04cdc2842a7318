// Registers the platform plug-ins with the engine, in their fixed order.
#pragma once

#include "kavisto/engine/plugin_registrar.h"

#include <QString>

#include <optional>

namespace kv {

void RegisterGeneratedPlugins(PluginRegistry& registry);

// Why a registered plug-in the program cannot run without failed to start, or none.
std::optional<QString> PluginStartFailure();

} // namespace kv
