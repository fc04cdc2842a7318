#include "kavisto/plugins/standard_dirs.h"

namespace kv::plugins {

void registerStandardDirsPlugin(PluginRegistrar&)
{
}

} // namespace kv::plugins
