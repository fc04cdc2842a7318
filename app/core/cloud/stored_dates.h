// Documents whose dates were written as database timestamps read like those that hold date text.
#pragma once

#include "core/cloud/field_value.h"

namespace kv::cloud {

// A copy of a document's fields in which a timestamp under the top-level "createdAt" or
// "updatedAt" becomes the local ISO date text of that instant. Nested maps stay as they are.
Fields normalizeFirestoreMap(const Fields& data);

} // namespace kv::cloud
