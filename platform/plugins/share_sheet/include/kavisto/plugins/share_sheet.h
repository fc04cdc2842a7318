#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

void registerShareSheetPlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
