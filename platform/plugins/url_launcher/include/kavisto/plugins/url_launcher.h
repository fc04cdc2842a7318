#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

// Channel "kavisto/url_launcher": launch {url} opens a web page or a mail draft in the user's
// default application and answers whether it opened; any scheme but http, https and mailto is
// refused with "invalid-argument".
void registerUrlLauncherPlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
