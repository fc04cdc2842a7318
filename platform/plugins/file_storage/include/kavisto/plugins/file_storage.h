#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

void registerFileStoragePlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
