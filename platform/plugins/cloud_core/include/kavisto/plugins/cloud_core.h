/*
 * Lets a host register this plug-in through the registrar interface alone.
 */
#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

void registerCloudCorePlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
