// Fills the registry. Registers only; every instance is built at its first look-up.
#pragma once

#include "core/di/service_locator.h"

namespace kv::container {

// The registrations in their fixed order. Run once, after the cloud app is initialised.
void init();

} // namespace kv::container
