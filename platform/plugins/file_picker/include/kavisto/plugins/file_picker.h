#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

void registerFilePickerPlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
