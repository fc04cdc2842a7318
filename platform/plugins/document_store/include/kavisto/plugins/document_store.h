#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

void registerDocumentStorePlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
