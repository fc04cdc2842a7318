/*
 * Reads single fields out of stored maps and turns a value of the wrong kind into an exception.
 * Every reader fetches its value through one lookup, tests the kind and then converts; the failing
 * branch ends in one shared helper that builds the message.
 */
#include "features/digital_album/domain/entities/album_map_reading.h"

#include "core/cloud/value_fields.h"

#include <stdexcept>
#include <string>

namespace kv::digital_album::map_reading {
namespace {

// Never returns, so the readers can convert or dereference right after their check. The message
// reads like: album field "name" must be text.
[[noreturn]] void refuse(const char* record, const char* key, const char* problem)
{
    throw std::invalid_argument(std::string(record) + " field \"" + key + "\" " + problem);
}

Value valueAt(const ValueMap& map, const char* key)
{
    return cloud::fieldValue(map, QString::fromLatin1(key));
}

} // namespace

QString requireText(const ValueMap& map, const char* record, const char* key)
{
    const Value value = valueAt(map, key);
    if (!value.isString())
        refuse(record, key, "must be text");
    return value.toString();
}

int64_t requireInteger(const ValueMap& map, const char* record, const char* key)
{
    const Value value = valueAt(map, key);
    if (!value.isInt())
        refuse(record, key, "must be an integer");
    return value.toInt();
}

core::DateTime requireDate(const ValueMap& map, const char* record, const char* key)
{
    // The text check comes first, so a missing date is reported as "must be text" and only
    // unparsable text as a bad date.
    const std::optional<core::DateTime> date = core::DateTime::parseIso(requireText(map, record, key));
    if (!date)
        refuse(record, key, "is not an ISO-8601 date");
    return *date;
}

std::optional<QString> optionalText(const ValueMap& map, const char* record, const char* key)
{
    const Value value = valueAt(map, key);
    if (value.isNull())
        return std::nullopt;
    if (!value.isString())
        refuse(record, key, "must be text or null");
    return value.toString();
}

std::optional<int64_t> optionalInteger(const ValueMap& map, const char* record, const char* key)
{
    const Value value = valueAt(map, key);
    if (value.isNull())
        return std::nullopt;
    if (!value.isInt())
        refuse(record, key, "must be an integer or null");
    return value.toInt();
}

} // namespace kv::digital_album::map_reading
