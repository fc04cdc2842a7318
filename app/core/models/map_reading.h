// Strict reads of stored maps: a missing key, a null or a value of the wrong kind throws
// std::invalid_argument naming the record and the key, so one bad node fails the whole read.
#pragma once

#include "core/utils/date_time.h"
#include "kavisto/channels/value.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kv::core::map_reading {

const QString& requireText(const ValueMap& map, const char* record, const char* key);
// An integer; a real number there is an error.
int64_t requireInteger(const ValueMap& map, const char* record, const char* key);
// A real number; an integer there is an error, even a whole one.
double requireReal(const ValueMap& map, const char* record, const char* key);
// A real number, or absent or null (none); an integer there is an error.
std::optional<double> optionalReal(const ValueMap& map, const char* record, const char* key);
// A text, or absent or null (read as empty).
QString textOrEmpty(const ValueMap& map, const char* record, const char* key);
// A text, or absent or null (none).
std::optional<QString> optionalText(const ValueMap& map, const char* record, const char* key);
// An integer, or absent or null (none).
std::optional<int64_t> optionalInteger(const ValueMap& map, const char* record, const char* key);
// ISO-8601 text, read as local time (a trailing "Z" or offset is converted).
core::DateTime requireDate(const ValueMap& map, const char* record, const char* key);
// As requireDate, or absent or null (none).
std::optional<core::DateTime> optionalDate(const ValueMap& map, const char* record, const char* key);
// A list of maps, or absent or null (nullptr).
const ValueList* optionalMapList(const ValueMap& map, const char* record, const char* key);
bool requireBool(const ValueMap& map, const char* record, const char* key);
const ValueMap& requireMap(const ValueMap& map, const char* record, const char* key);
// A list of any values.
const ValueList& requireList(const ValueMap& map, const char* record, const char* key);
// A list of texts.
QList<QString> requireTextList(const ValueMap& map, const char* record, const char* key);
// A list of maps.
const ValueList& requireMapList(const ValueMap& map, const char* record, const char* key);
// The value under the key; nullptr when absent or null.
const Value* find(const ValueMap& map, const char* key);

} // namespace kv::core::map_reading
