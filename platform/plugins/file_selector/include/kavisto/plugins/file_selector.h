#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

// Channel "kavisto/file_selector": openFile and openFiles {extensions, initialDirectory,
// dialogTitle}, getDirectoryPath {initialDirectory}, getSavePath {suggestedName,
// initialDirectory}; each answers the chosen path(s) or null when cancelled.
void registerFileSelectorPlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
