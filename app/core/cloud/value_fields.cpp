/*
 * Reads and edits field maps that are kept as ordered key-value pairs. The readers share one
 * linear search and then check the kind of value found, so a wrong kind looks the same as a
 * missing key. Building a map goes through setField, which keeps text keys unique.
 */
#include "core/cloud/value_fields.h"

namespace kv::cloud {

namespace {

// The result points into `fields` and holds only while that map lives and isn't changed. Keys that
// aren't text are skipped, and the first match wins.
const Value* lookup(const Fields& fields, const QString& key)
{
    for (const auto& [k, v] : fields)
        if (k.isString() && k.toString() == key)
            return &v;
    return nullptr;
}

} // namespace

std::optional<QString> fieldString(const Fields& fields, const QString& key)
{
    const Value* v = lookup(fields, key);
    return v && v->isString() ? std::optional(v->toString()) : std::nullopt;
}

// A stored real isn't converted: 2.0 gives nothing here, while fieldNumber accepts it.
std::optional<int64_t> fieldInt(const Fields& fields, const QString& key)
{
    const Value* v = lookup(fields, key);
    return v && v->isInt() ? std::optional(v->toInt()) : std::nullopt;
}

std::optional<double> fieldNumber(const Fields& fields, const QString& key)
{
    const Value* v = lookup(fields, key);
    if (v && v->isDouble())
        return v->toDouble();
    // Integers beyond 2^53 may be rounded by this conversion.
    if (v && v->isInt())
        return double(v->toInt());
    return std::nullopt;
}

std::optional<bool> fieldBool(const Fields& fields, const QString& key)
{
    const Value* v = lookup(fields, key);
    return v && v->isBool() ? std::optional(v->toBool()) : std::nullopt;
}

std::optional<ValueMap> fieldMap(const Fields& fields, const QString& key)
{
    const Value* v = lookup(fields, key);
    return v && v->isMap() ? std::optional(v->toMap()) : std::nullopt;
}

std::optional<ValueList> fieldList(const Fields& fields, const QString& key)
{
    const Value* v = lookup(fields, key);
    return v && v->isList() ? std::optional(v->toList()) : std::nullopt;
}

std::optional<Timestamp> fieldTimestamp(const Fields& fields, const QString& key)
{
    const Value* v = lookup(fields, key);
    return v ? Timestamp::fromValue(*v) : std::nullopt;
}

// One element of another kind rejects the whole list, with no partial result; an empty list gives
// an empty QStringList, which differs from nothing.
std::optional<QStringList> fieldStringList(const Fields& fields, const QString& key)
{
    const Value* v = lookup(fields, key);
    if (!v || !v->isList())
        return std::nullopt;
    QStringList out;
    for (const Value& item : v->toList()) {
        if (!item.isString())
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

// A stored null and an absent key both come back as null; hasField tells them apart.
Value fieldValue(const Fields& fields, const QString& key)
{
    const Value* v = lookup(fields, key);
    return v ? *v : Value();
}

bool hasField(const Fields& fields, const QString& key) { return lookup(fields, key) != nullptr; }

Fields makeFields(std::initializer_list<std::pair<QString, Value>> entries)
{
    Fields out;
    out.reserve(entries.size());
    // A repeated key keeps its first position and takes its last value: a=1, b=2, a=3 becomes a=3,
    // b=2.
    for (const auto& [k, v] : entries)
        setField(out, k, v);
    return out;
}

void setField(Fields& fields, const QString& key, Value value)
{
    for (auto& [k, v] : fields) {
        // Stops at the first match, the same entry lookup would return.
        if (k.isString() && k.toString() == key) {
            v = std::move(value);
            return;
        }
    }
    fields.emplace_back(Value(key), std::move(value));
}

} // namespace kv::cloud
