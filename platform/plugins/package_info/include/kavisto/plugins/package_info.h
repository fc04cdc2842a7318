#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

void registerPackageInfoPlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
