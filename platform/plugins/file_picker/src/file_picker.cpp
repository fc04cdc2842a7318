#include "kavisto/plugins/file_picker.h"

namespace kv::plugins {

void registerFilePickerPlugin(PluginRegistrar&)
{
}

} // namespace kv::plugins
