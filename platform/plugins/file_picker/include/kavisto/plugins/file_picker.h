#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

// Channel "kavisto/file_picker":
// - pickFiles {extensions: [text], allowMultiple: bool = true, dialogTitle: text} -> [path] or null;
// - pickDirectory {dialogTitle: text} -> path or null.
// null means the user cancelled; an extension that is not plain letters and digits is refused.
void registerFilePickerPlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
