#pragma once

#include "kavisto/engine/plugin_registrar.h"

#include <QString>

namespace kv::plugins {

// Channel "kavisto/key_value_store": get {key} -> text or null, set {key, value}, remove {key},
// getAll -> map of every entry.
void registerKeyValueStorePlugin(PluginRegistrar& registrar);

// The file that holds the entries, under the user's configuration folder.
QString keyValueStoreFilePath();

} // namespace kv::plugins
