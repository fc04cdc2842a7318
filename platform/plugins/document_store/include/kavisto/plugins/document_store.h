#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

void registerDocumentStorePlugin(PluginRegistrar& registrar);

// Ends the store's thread as the end of the application does, then starts a fresh one, so a test
// can check what a shutdown keeps.
void restartDocumentStoreForTesting();

} // namespace kv::plugins
