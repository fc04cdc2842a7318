// Document data as typed JSON in the REST style of the cloud service:
// {"name": {"stringValue": "x"}, "count": {"integerValue": "5"}, "ratio": {"doubleValue": 5.0}, ...}
// Written straight to text and read with a streaming parser, so documents of tens of
// thousands of values take time in proportion to their size.
#pragma once

#include "store_timestamp.h"

#include "kavisto/channels/codec_writer.h"
#include "kavisto/channels/value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::document_store {

// Server-timestamp sentinels become serverTime. Throws StoreError("invalid-argument") for a
// value the store cannot keep (non-text or empty keys, repeated keys, typed number lists,
// a field-delete sentinel left over). Replaces what `out` holds, keeping its capacity, so one
// buffer serves many documents.
void encodeFieldsText(std::string& out, const ValueMap& fields, const StoreTimestamp& serverTime);
// One typed value, e.g. {"integerValue":"5"}.
std::string encodeValueText(const Value& value, const StoreTimestamp& serverTime);

// The stored document text with fields merged in that replace whole fields
// (replacesWholeFields, field_ops.h), as encodeFieldsText would write the merged
// fields: a stored field of the same name keeps its place and takes the new value, the others
// follow the stored ones. The stored values are only stepped over, so a large field that stays
// costs no decoding. `replacements` holds each name once. Throws StoreError("data-loss") for
// stored text that is not a JSON object, and as encodeFieldsText for a value it cannot keep.
void spliceFieldsText(std::string& out, std::string_view stored, const ValueMap& replacements,
                      const StoreTimestamp& serverTime);
// Throws StoreError("data-loss") for text that is not typed JSON.
ValueMap decodeFieldsText(std::string_view text);
// Writes the map that decodeFieldsText would give straight to the codec, without building it.
// Throws as decodeFieldsText does; `out` is then partly written.
void transcodeFieldsText(std::string_view text, CodecWriter& out);
// As transcodeFieldsText, with only the top-level fields of those names that the text holds; the
// others are stepped over, not decoded.
void transcodeSomeFieldsText(std::string_view text, const std::vector<std::string>& names, CodecWriter& out);
// Whether the document text holds `value` at the field path (names, outermost first), the two
// compared as values: kinds must match (5 is not 5.0). Only that field's value is decoded; the
// fields before it are skipped over, so a small field of a large document costs little. False
// when the document lacks the field or is not typed JSON.
bool fieldEquals(std::string_view text, const std::vector<std::string>& path, const Value& value);
// One typed value, as encodeValueText writes it; nothing when `text` is not one.
std::optional<Value> decodeValueText(std::string_view text);

} // namespace kv::document_store
