#include "kavisto/plugins/drop_target.h"

namespace kv::plugins {

void registerDropTargetPlugin(PluginRegistrar&)
{
}

} // namespace kv::plugins
