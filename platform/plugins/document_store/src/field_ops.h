// Changes to document data: merging, and updates by dotted field path.
#pragma once

#include "kavisto/channels/value.h"

namespace kv::document_store {

// Deep merge: maps merge key by key, any other value replaces, a field-delete sentinel removes.
void mergeFields(ValueMap& target, const ValueMap& incoming);
// Whether merging `incoming` only replaces or adds whole top-level fields: every name a non-empty
// text, no value a map (maps merge deeply) or a field-delete sentinel.
bool replacesWholeFields(const ValueMap& incoming);
// Each key is a dotted field path; missing maps on the way are created, a non-map in the way is
// replaced; a field-delete sentinel removes the field.
void updateFields(ValueMap& target, const ValueMap& updates);

} // namespace kv::document_store
