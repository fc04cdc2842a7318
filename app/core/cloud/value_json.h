// The JSON text of a map form, keys in their order, integers and reals kept apart.
#pragma once

#include "kavisto/channels/value.h"

#include <string>

namespace kv::core {

// Null, booleans, numbers, texts, lists and maps; any other kind throws std::invalid_argument.
std::string toJsonText(const ValueMap& map);

} // namespace kv::core
