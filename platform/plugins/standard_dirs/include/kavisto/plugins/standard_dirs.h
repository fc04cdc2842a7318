#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

void registerStandardDirsPlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
