/*
 * Converts a value tree recursively into an insertion-ordered JSON tree, then prints it compactly.
 * A value without a JSON form, at any depth, throws and abandons the whole text.
 */
#include "core/cloud/value_json.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace kv::core {
namespace {

using Json = nlohmann::ordered_json;

Json toJson(const Value& value)
{
    if (value.isNull())
        return nullptr;
    if (value.isBool())
        return value.toBool();
    // Integers and reals take separate branches, so 1 prints as 1 and 1.0 as 1.0.
    if (value.isInt())
        return value.toInt();
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return value.toString().toStdString();
    if (value.isList()) {
        Json list = Json::array();
        for (const Value& element : value.toList())
            list.push_back(toJson(element));
        return list;
    }
    if (value.isMap()) {
        Json object = Json::object();
        for (const auto& [key, element] : value.toMap()) {
            if (!key.isString())
                throw std::invalid_argument("a JSON object key must be text");
            // Assigning by key means a repeated key keeps its first place and takes the later
            // value.
            object[key.toString().toStdString()] = toJson(element);
        }
        return object;
    }
    throw std::invalid_argument("value has no JSON form: " + value.debugString().toStdString());
}

} // namespace

std::string toJsonText(const ValueMap& map)
{
    // The library prints NaN and infinities as null.
    return toJson(Value(map)).dump();
}

} // namespace kv::core
