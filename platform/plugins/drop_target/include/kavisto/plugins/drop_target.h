#pragma once

#include "kavisto/engine/plugin_registrar.h"

namespace kv::plugins {

// Event channel "kavisto/drop_target/events": while files or folders from the desktop are dragged
// over the engine's view, maps {event: "enter" | "move" | "exit" | "drop", x, y, globalX, globalY}
// with positions in logical pixels (view and screen coordinates); "drop" also carries "paths",
// the absolute local paths of the dropped items. "exit" has no position.
void registerDropTargetPlugin(PluginRegistrar& registrar);

} // namespace kv::plugins
