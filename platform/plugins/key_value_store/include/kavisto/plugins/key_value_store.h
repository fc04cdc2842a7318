#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

void registerKeyValueStorePlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
