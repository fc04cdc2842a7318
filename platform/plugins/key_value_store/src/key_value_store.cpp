#include "kavisto/plugins/key_value_store.h"

namespace kv::plugins {

void registerKeyValueStorePlugin(PluginRegistrar&)
{
}

} // namespace kv::plugins
