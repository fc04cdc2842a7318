#include "kavisto/plugins/package_info.h"

namespace kv::plugins {

void registerPackageInfoPlugin(PluginRegistrar&)
{
}

} // namespace kv::plugins
