#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

// Channel "kavisto/share_sheet": this desktop has no system share sheet, so every call answers
// the error "unavailable".
void registerShareSheetPlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
