// Strict reads of stored album, page and share maps: a missing key, a null where a value is
// required, or a value of another kind throws std::invalid_argument naming the record and key.
#pragma once

#include "core/utils/date_time.h"
#include "kavisto/channels/value.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kv::digital_album::map_reading {

QString requireText(const ValueMap& map, const char* record, const char* key);
// An integer; a real number is refused, even a whole one.
int64_t requireInteger(const ValueMap& map, const char* record, const char* key);
// ISO-8601 text, read as local time (a trailing "Z" or offset is converted).
core::DateTime requireDate(const ValueMap& map, const char* record, const char* key);
// Missing or null is none; anything else must be text.
std::optional<QString> optionalText(const ValueMap& map, const char* record, const char* key);
// Missing or null is none; anything else must be an integer.
std::optional<int64_t> optionalInteger(const ValueMap& map, const char* record, const char* key);

} // namespace kv::digital_album::map_reading
