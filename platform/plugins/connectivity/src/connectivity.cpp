#include "kavisto/plugins/connectivity.h"

namespace kv::plugins {

void registerConnectivityPlugin(PluginRegistrar&)
{
}

} // namespace kv::plugins
