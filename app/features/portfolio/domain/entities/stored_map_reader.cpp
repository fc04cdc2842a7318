#include "features/portfolio/domain/entities/stored_map_reader.h"

#include <stdexcept>

namespace kv::portfolio {

const Value* StoredMapReader::find(const char* key) const
{
    const QLatin1String name(key);
    for (const auto& [k, v] : m_map) {
        if (k.isString() && k.toString() == name)
            return &v;
    }
    return nullptr;
}

const Value& StoredMapReader::present(const char* key) const
{
    const Value* value = find(key);
    if (!value || value->isNull())
        fail(key, "is missing");
    return *value;
}

void StoredMapReader::fail(const char* key, const char* problem) const
{
    std::string message = std::string(m_what) + " field \"" + key + "\" " + problem;
    if (const Value* value = find(key); value && !value->isNull())
        message += " (" + value->debugString().left(80).toStdString() + ")";
    throw std::invalid_argument(message);
}

QString StoredMapReader::text(const char* key) const
{
    const Value& value = present(key);
    if (!value.isString())
        fail(key, "must be text");
    return value.toString();
}

std::optional<QString> StoredMapReader::optionalText(const char* key) const
{
    const Value* value = find(key);
    if (!value || value->isNull())
        return std::nullopt;
    if (!value->isString())
        fail(key, "must be text or null");
    return value->toString();
}

int64_t StoredMapReader::integer(const char* key) const
{
    const Value& value = present(key);
    if (!value.isInt())
        fail(key, "must be an integer");
    return value.toInt();
}

std::optional<double> StoredMapReader::optionalReal(const char* key) const
{
    const Value* value = find(key);
    if (!value || value->isNull())
        return std::nullopt;
    if (!value->isDouble())
        fail(key, "must be a real number or null");
    return value->toDouble();
}

bool StoredMapReader::yesNo(const char* key) const
{
    const Value& value = present(key);
    if (!value.isBool())
        fail(key, "must be true or false");
    return value.toBool();
}

core::DateTime StoredMapReader::parseDate(const char* key, const Value& value) const
{
    if (!value.isString())
        fail(key, "must be date text");
    const std::optional<core::DateTime> date = core::DateTime::parseIso(value.toString());
    if (!date)
        fail(key, "is not an ISO-8601 date");
    return *date;
}

core::DateTime StoredMapReader::date(const char* key) const
{
    return parseDate(key, present(key));
}

std::optional<core::DateTime> StoredMapReader::optionalDate(const char* key) const
{
    const Value* value = find(key);
    if (!value || value->isNull())
        return std::nullopt;
    return parseDate(key, *value);
}

const ValueMap& StoredMapReader::map(const char* key) const
{
    const Value& value = present(key);
    if (!value.isMap())
        fail(key, "must be a map");
    return value.toMap();
}

const ValueList& StoredMapReader::array(const char* key) const
{
    const Value& value = present(key);
    if (!value.isList())
        fail(key, "must be an array");
    return value.toList();
}

SharedList<QString> StoredMapReader::texts(const char* key) const
{
    const ValueList& elements = array(key);
    QList<QString> items;
    items.reserve(qsizetype(elements.size()));
    for (const Value& element : elements) {
        if (!element.isString())
            fail(key, "must hold texts only");
        items.append(element.toString());
    }
    return makeList(std::move(items));
}

} // namespace kv::portfolio
