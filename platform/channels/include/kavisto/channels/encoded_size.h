// A cheap look at how large a value's message will be, to choose where to encode it.
#pragma once

#include "kavisto/channels/value.h"

#include <cstddef>

namespace kv {

// True when the value's encoded form takes about `bytes` or more. Stops looking once it knows,
// so a large value costs no more than a small one.
bool encodedSizeAtLeast(const Value& value, std::size_t bytes);

} // namespace kv
