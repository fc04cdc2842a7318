#include "typed_json.h"

#include "store_error.h"

#include "kavisto/channels/cloud_types.h"

#include <cmath>
#include <unordered_set>

namespace kv::document_store {

namespace {

[[noreturn]] void corrupt(const char* what)
{
    throw StoreError(QStringLiteral("data-loss"), QStringLiteral("Stored document is not valid typed JSON: %1")
                                                      .arg(QLatin1String(what)));
}

std::string utf8(const QString& s)
{
    const QByteArray bytes = s.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

Json typed(const char* key, Json inner)
{
    Json out = Json::object();
    out.get_ref<Json::object_t&>().emplace_back(key, std::move(inner));
    return out;
}

Json encodeMapFields(const ValueMap& map, const StoreTimestamp& serverTime)
{
    Json fields = Json::object();
    auto& object = fields.get_ref<Json::object_t&>();
    object.reserve(map.size());
    // Small maps check repeated keys by scanning; large ones with a set, so wide maps stay linear.
    std::unordered_set<std::string> seen;
    const bool useSet = map.size() > 16;
    for (const auto& [key, value] : map) {
        if (!key.isString() || key.toString().isEmpty())
            throwInvalid(QStringLiteral("Field names must be non-empty texts"));
        std::string name = utf8(key.toString());
        const bool repeated = useSet ? !seen.insert(name).second
                                     : std::any_of(object.begin(), object.end(),
                                                   [&](const auto& entry) { return entry.first == name; });
        if (repeated)
            throwInvalid(QStringLiteral("Field \"%1\" is given twice").arg(key.toString()));
        object.emplace_back(std::move(name), encodeValue(value, serverTime));
    }
    return fields;
}

} // namespace

Json encodeValue(const Value& value, const StoreTimestamp& serverTime)
{
    if (value.isNull())
        return typed("nullValue", nullptr);
    if (value.isBool())
        return typed("booleanValue", value.toBool());
    if (value.isInt())
        return typed("integerValue", std::to_string(value.toInt()));
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::isnan(d))
            return typed("doubleValue", "NaN");
        if (std::isinf(d))
            return typed("doubleValue", d > 0 ? "Infinity" : "-Infinity");
        return typed("doubleValue", d);
    }
    if (value.isString())
        return typed("stringValue", utf8(value.toString()));
    if (value.isBytes()) {
        const QByteArray b64 = value.toBytes().toBase64();
        return typed("bytesValue", std::string(b64.constData(), size_t(b64.size())));
    }
    if (value.isList()) {
        Json values = Json::array();
        auto& array = values.get_ref<Json::array_t&>();
        array.reserve(value.toList().size());
        for (const Value& item : value.toList())
            array.push_back(encodeValue(item, serverTime));
        return typed("arrayValue", typed("values", std::move(values)));
    }
    if (value.isMap())
        return typed("mapValue", typed("fields", encodeMapFields(value.toMap(), serverTime)));
    if (value.isExtension()) {
        if (cloud_wire::isExtension(value, cloud_wire::kServerTimestamp))
            return typed("timestampValue", serverTime.toText());
        if (auto ts = StoreTimestamp::fromValue(value))
            return typed("timestampValue", ts->toText());
        if (cloud_wire::isExtension(value, cloud_wire::kDeleteField))
            throwInvalid(QStringLiteral("The field-delete sentinel can only be used with update and with set "
                                        "with merge, for a field of the document"));
    }
    throwInvalid(QStringLiteral("Unsupported value in document data: %1").arg(value.debugString()));
}

std::string encodeFieldsText(const ValueMap& fields, const StoreTimestamp& serverTime)
{
    return encodeMapFields(fields, serverTime).dump();
}

namespace {

QString qtext(const Json& j)
{
    if (!j.is_string())
        corrupt("expected text");
    const auto& s = j.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

ValueMap decodeMapFields(const Json& fields)
{
    if (!fields.is_object())
        corrupt("expected fields");
    ValueMap map;
    map.reserve(fields.size());
    for (const auto& [key, value] : fields.get_ref<const Json::object_t&>())
        map.emplace_back(Value(QString::fromUtf8(key.data(), qsizetype(key.size()))), decodeValue(value));
    return map;
}

} // namespace

Value decodeValue(const Json& json)
{
    if (!json.is_object() || json.size() != 1)
        corrupt("expected one typed value");
    const auto& [kind, inner] = *json.get_ref<const Json::object_t&>().begin();
    if (kind == "stringValue")
        return Value(qtext(inner));
    if (kind == "integerValue") {
        if (!inner.is_string())
            corrupt("integerValue");
        try {
            size_t used = 0;
            const auto& s = inner.get_ref<const std::string&>();
            const long long n = std::stoll(s, &used);
            if (used != s.size())
                corrupt("integerValue");
            return Value(int64_t(n));
        } catch (const std::logic_error&) {
            corrupt("integerValue");
        }
    }
    if (kind == "doubleValue") {
        if (inner.is_number())
            return Value(inner.get<double>());
        if (inner == "NaN")
            return Value(std::nan(""));
        if (inner == "Infinity")
            return Value(HUGE_VAL);
        if (inner == "-Infinity")
            return Value(-HUGE_VAL);
        corrupt("doubleValue");
    }
    if (kind == "booleanValue") {
        if (!inner.is_boolean())
            corrupt("booleanValue");
        return Value(inner.get<bool>());
    }
    if (kind == "nullValue")
        return Value();
    if (kind == "mapValue") {
        if (!inner.is_object())
            corrupt("mapValue");
        const auto it = inner.find("fields");
        return Value(it == inner.end() ? ValueMap{} : decodeMapFields(*it));
    }
    if (kind == "arrayValue") {
        if (!inner.is_object())
            corrupt("arrayValue");
        ValueList list;
        const auto it = inner.find("values");
        if (it != inner.end()) {
            if (!it->is_array())
                corrupt("arrayValue");
            list.reserve(it->size());
            for (const Json& item : *it)
                list.push_back(decodeValue(item));
        }
        return Value(std::move(list));
    }
    if (kind == "timestampValue") {
        if (!inner.is_string())
            corrupt("timestampValue");
        const auto ts = StoreTimestamp::parse(inner.get_ref<const std::string&>());
        if (!ts)
            corrupt("timestampValue");
        return ts->toValue();
    }
    if (kind == "bytesValue")
        return Value(QByteArray::fromBase64(qtext(inner).toLatin1()));
    corrupt("unknown value kind");
}

ValueMap decodeFieldsText(const std::string& text)
{
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded())
        corrupt("not JSON");
    return decodeMapFields(json);
}

} // namespace kv::document_store
