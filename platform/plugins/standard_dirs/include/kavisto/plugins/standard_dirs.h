#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

// Channel "kavisto/standard_dirs": getTemporaryDirectory and getDocumentsDirectory answer the
// absolute path of an existing folder (created when missing).
void registerStandardDirsPlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
