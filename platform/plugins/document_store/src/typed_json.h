// Document data as typed JSON in the REST style of the cloud service:
// {"name": {"stringValue": "x"}, "count": {"integerValue": "5"}, "ratio": {"doubleValue": 5.0}, ...}
// Written straight to text and read with a streaming parser, so documents of tens of
// thousands of values take time in proportion to their size.
#pragma once

#include "store_timestamp.h"

#include "kavisto/channels/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace kv::document_store {

// Server-timestamp sentinels become serverTime. Throws StoreError("invalid-argument") for a
// value the store cannot keep (non-text or empty keys, repeated keys, typed number lists,
// a field-delete sentinel left over). Replaces what `out` holds, keeping its capacity, so one
// buffer serves many documents.
void encodeFieldsText(std::string& out, const ValueMap& fields, const StoreTimestamp& serverTime);
// One typed value, e.g. {"integerValue":"5"}.
std::string encodeValueText(const Value& value, const StoreTimestamp& serverTime);

// Throws StoreError("data-loss") for text that is not typed JSON.
ValueMap decodeFieldsText(std::string_view text);
// The text of one JSON string literal, any escapes and NUL characters included; nothing when
// `literal` is not one.
std::optional<std::string> decodeJsonString(std::string_view literal);

} // namespace kv::document_store
