#include "kavisto/plugins/share_sheet.h"

namespace kv::plugins {

void registerShareSheetPlugin(PluginRegistrar&)
{
}

} // namespace kv::plugins
