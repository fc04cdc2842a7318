#include "kavisto/plugins/file_selector.h"

namespace kv::plugins {

void registerFileSelectorPlugin(PluginRegistrar&)
{
}

} // namespace kv::plugins
