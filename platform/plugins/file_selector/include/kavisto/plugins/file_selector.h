#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

void registerFileSelectorPlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
