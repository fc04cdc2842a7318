// Document data as typed JSON in the REST style of the cloud service:
// {"name": {"stringValue": "x"}, "count": {"integerValue": "5"}, "ratio": {"doubleValue": 5.0}, ...}
#pragma once

#include "store_timestamp.h"

#include "kavisto/channels/value.h"

#include <nlohmann/json.hpp>

#include <string>

namespace kv::document_store {

using Json = nlohmann::ordered_json;

// Server-timestamp sentinels become serverTime. Throws StoreError("invalid-argument") for a
// value the store cannot keep (non-text or empty keys, repeated keys, typed number lists,
// a field-delete sentinel left over).
std::string encodeFieldsText(const ValueMap& fields, const StoreTimestamp& serverTime);
Json encodeValue(const Value& value, const StoreTimestamp& serverTime);

// Throws StoreError("data-loss") for text that is not typed JSON.
ValueMap decodeFieldsText(const std::string& text);
Value decodeValue(const Json& json);

} // namespace kv::document_store
