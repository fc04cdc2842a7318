/*
 * Reads typed fields out of a ValueMap and turns a field that does not fit into an exception.
 * Every lookup ends in find(), which treats a null like an absent key; the require functions then
 * refuse, while the optional ones return an empty result. A value of the wrong kind is refused by
 * both families, with no conversion between kinds. The texts passed to refuse() become part of the
 * message.
 */
#include "core/models/map_reading.h"

#include <stdexcept>
#include <string>

namespace kv::core::map_reading {
namespace {

// Being noreturn, it lets callers use the value right after their check without an else branch.
[[noreturn]] void refuse(const char* record, const char* key, const char* expected)
{
    throw std::invalid_argument(std::string(record) + " field \"" + key + "\" must be " + expected);
}

// Covers only absence and null; the caller still checks the kind, passing the same `expected` so
// both failures read alike.
const Value& require(const ValueMap& map, const char* record, const char* key, const char* expected)
{
    const Value* value = find(map, key);
    if (!value)
        refuse(record, key, expected);
    return *value;
}

} // namespace

// The pointer leads into `map` itself, so it must not outlive the map or a change to that entry.
const Value* find(const ValueMap& map, const char* key)
{
    const QLatin1StringView wanted(key);
    for (const auto& [k, v] : map) {
        // Keys that are not strings are skipped, not refused. The first matching key decides, even
        // when its value is null.
        if (k.isString() && k.toString() == wanted)
            return v.isNull() ? nullptr : &v;
    }
    return nullptr;
}

const QString& requireText(const ValueMap& map, const char* record, const char* key)
{
    const Value& value = require(map, record, key, "text");
    if (!value.isString())
        refuse(record, key, "text");
    return value.toString();
}

int64_t requireInteger(const ValueMap& map, const char* record, const char* key)
{
    const Value& value = require(map, record, key, "an integer");
    if (!value.isInt())
        refuse(record, key, "an integer");
    return value.toInt();
}

double requireReal(const ValueMap& map, const char* record, const char* key)
{
    const Value& value = require(map, record, key, "a real number");
    if (!value.isDouble())
        refuse(record, key, "a real number");
    return value.toDouble();
}

std::optional<double> optionalReal(const ValueMap& map, const char* record, const char* key)
{
    const Value* value = find(map, key);
    if (!value)
        return std::nullopt;
    // Reached only for a value that is present and not null, so a wrong kind is an error here and
    // does not count as none.
    if (!value->isDouble())
        refuse(record, key, "a real number or null");
    return value->toDouble();
}

// An absent text and a stored empty text look the same in the result; optionalText keeps them
// apart.
QString textOrEmpty(const ValueMap& map, const char* record, const char* key)
{
    return optionalText(map, record, key).value_or(QString());
}

std::optional<QString> optionalText(const ValueMap& map, const char* record, const char* key)
{
    const Value* value = find(map, key);
    if (!value)
        return std::nullopt;
    if (!value->isString())
        refuse(record, key, "text or null");
    return value->toString();
}

std::optional<int64_t> optionalInteger(const ValueMap& map, const char* record, const char* key)
{
    const Value* value = find(map, key);
    if (!value)
        return std::nullopt;
    if (!value->isInt())
        refuse(record, key, "an integer or null");
    return value->toInt();
}

core::DateTime requireDate(const ValueMap& map, const char* record, const char* key)
{
    // Fails in two ways with different messages: requireText refuses a value that is not text, and
    // the check below refuses text that does not parse.
    const std::optional<core::DateTime> date = core::DateTime::parseIso(requireText(map, record, key));
    if (!date)
        throw std::invalid_argument(std::string(record) + " field \"" + key + "\" is not an ISO-8601 date");
    return *date;
}

std::optional<core::DateTime> optionalDate(const ValueMap& map, const char* record, const char* key)
{
    // Only absence and null give none. A text that is present but is no date still throws, through
    // requireDate.
    if (!find(map, key))
        return std::nullopt;
    return requireDate(map, record, key);
}

// An empty list gives a pointer to an empty list, not nullptr, so callers can tell it from an
// absent one. The list is not copied: the pointer is good only as long as `map` is.
const ValueList* optionalMapList(const ValueMap& map, const char* record, const char* key)
{
    const Value* value = find(map, key);
    if (!value)
        return nullptr;
    if (!value->isList())
        refuse(record, key, "a list or null");
    // All elements are checked before the list is handed out, so callers may call toMap() on each
    // without testing it again.
    for (const Value& element : value->toList()) {
        if (!element.isMap())
            refuse(record, key, "a list of maps");
    }
    return &value->toList();
}

bool requireBool(const ValueMap& map, const char* record, const char* key)
{
    const Value& value = require(map, record, key, "true or false");
    if (!value.isBool())
        refuse(record, key, "true or false");
    return value.toBool();
}

const ValueMap& requireMap(const ValueMap& map, const char* record, const char* key)
{
    const Value& value = require(map, record, key, "a map");
    if (!value.isMap())
        refuse(record, key, "a map");
    return value.toMap();
}

const ValueList& requireList(const ValueMap& map, const char* record, const char* key)
{
    const Value& value = require(map, record, key, "a list");
    if (!value.isList())
        refuse(record, key, "a list");
    return value.toList();
}

// Builds a new list, unlike requireList, so the result does not depend on `map` afterwards. One
// element that is not text, a null included, refuses the whole list.
QList<QString> requireTextList(const ValueMap& map, const char* record, const char* key)
{
    const ValueList& elements = requireList(map, record, key);
    QList<QString> texts;
    texts.reserve(qsizetype(elements.size()));
    for (const Value& element : elements) {
        if (!element.isString())
            refuse(record, key, "a list of texts");
        texts.append(element.toString());
    }
    return texts;
}

// As optionalMapList, but an absent or null list is refused; an empty one passes.
const ValueList& requireMapList(const ValueMap& map, const char* record, const char* key)
{
    const Value& value = require(map, record, key, "a list of maps");
    if (!value.isList())
        refuse(record, key, "a list of maps");
    for (const Value& element : value.toList()) {
        if (!element.isMap())
            refuse(record, key, "a list of maps");
    }
    return value.toList();
}

} // namespace kv::core::map_reading
