#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

// Channel "kavisto/package_info": getAll answers {appName, packageName, version, buildNumber}.
void registerPackageInfoPlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
