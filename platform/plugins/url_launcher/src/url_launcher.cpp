#include "kavisto/plugins/url_launcher.h"

namespace kv::plugins {

void registerUrlLauncherPlugin(PluginRegistrar&)
{
}

} // namespace kv::plugins
