#include "kavisto/plugins/device_info.h"

namespace kv::plugins {

void registerDeviceInfoPlugin(PluginRegistrar&)
{
}

} // namespace kv::plugins
