/*
 * Converts a user record between its in-memory form, the document's value map and the JSON kept
 * for the signed-in user. Both ways in end in fromMap: fromJson first rebuilds a value map from
 * the parsed object, so one set of rules judges both sources. The map carries the password but the
 * JSON does not, so a user read back from toJson has an empty one until withPassword supplies it.
 */
#include "core/models/user_model.h"

#include <QHashFunctions>

#include <nlohmann/json.hpp>

#include <array>
#include <stdexcept>

namespace kv::core {

namespace {

using Json = nlohmann::ordered_json;

// Reads one key: missing or null gives nullopt; anything but text is an error.
OptionalText readOptional(const ValueMap& map, const char* key)
{
    // The first entry with the key decides, and later duplicates are not looked at. Entries whose
    // key is not text are passed over.
    for (const auto& [k, v] : map) {
        if (!k.isString() || k.toString() != QLatin1String(key))
            continue;
        if (v.isNull())
            return std::nullopt;
        if (!v.isString())
            throw std::invalid_argument(std::string("user field \"") + key + "\" must be text");
        return v.toString();
    }
    return std::nullopt;
}

QString readRequired(const ValueMap& map, const char* key)
{
    // A missing or null value becomes an empty text and is no error; only a value of another kind
    // throws. This lets fromJson read a record that has no "password".
    return readOptional(map, key).value_or(QString());
}

// Absent texts are written as null and keep their key, and readOptional turns that null back into
// nullopt.
Value optionalValue(const OptionalText& text)
{
    return text ? Value(*text) : Value();
}

Json optionalJson(const OptionalText& text)
{
    return text ? Json(text->toStdString()) : Json(nullptr);
}

QString optionalText(const OptionalText& text)
{
    return text ? *text : QStringLiteral("null");
}

// Only texts and nulls matter to the reader; other kinds are kept as "not text".
Value jsonToValue(const Json& json)
{
    if (json.is_null())
        return Value();
    if (json.is_string())
        return Value(QString::fromStdString(json.get<std::string>()));
    // The value false only stands for a wrong kind: {"id": 5} makes readOptional throw, while a
    // number under a key that fromMap does not ask for is ignored.
    return Value(false);
}

} // namespace

ValueMap UserModel::toMap() const
{
    return {
        {Value("id"), Value(id())},
        {Value("displayName"), Value(displayName())},
        {Value("profileUrl"), optionalValue(profileUrl())},
        {Value("emailAddress"), Value(emailAddress())},
        {Value("password"), Value(password())},
        {Value("mobileNumber"), optionalValue(mobileNumber())},
        {Value("userType"), optionalValue(userType())},
        {Value("studioName"), optionalValue(studioName())},
        {Value("websiteUrl"), optionalValue(websiteUrl())},
        {Value("referralSource"), optionalValue(referralSource())},
    };
}

UserModel UserModel::fromMap(const ValueMap& map)
{
    return UserModel(UserFields{
        .id = readRequired(map, "id"),
        .displayName = readRequired(map, "displayName"),
        .profileUrl = readOptional(map, "profileUrl"),
        .emailAddress = readRequired(map, "emailAddress"),
        .password = readRequired(map, "password"),
        .mobileNumber = readOptional(map, "mobileNumber"),
        .userType = readOptional(map, "userType"),
        .studioName = readOptional(map, "studioName"),
        .websiteUrl = readOptional(map, "websiteUrl"),
        .referralSource = readOptional(map, "referralSource"),
    });
}

std::string UserModel::toJson() const
{
    // The ordered JSON type keeps the keys as inserted. "password" is left out on purpose, so the
    // hash does not reach the stored text.
    Json json;
    json["id"] = id().toStdString();
    json["displayName"] = displayName().toStdString();
    json["profileUrl"] = optionalJson(profileUrl());
    json["emailAddress"] = emailAddress().toStdString();
    json["mobileNumber"] = optionalJson(mobileNumber());
    json["userType"] = optionalJson(userType());
    json["studioName"] = optionalJson(studioName());
    json["websiteUrl"] = optionalJson(websiteUrl());
    json["referralSource"] = optionalJson(referralSource());
    return json.dump();
}

UserModel UserModel::fromJson(const std::string& text)
{
    // The last argument turns off parse exceptions; malformed text comes back as a discarded
    // value, which is reported as std::invalid_argument like the other failures.
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded())
        throw std::invalid_argument("stored user is not JSON");
    // Without this test an array would pass: its items have the keys "0", "1" and so on, none of
    // which fromMap knows, and the result would be a user with empty fields.
    if (!json.is_object())
        throw std::invalid_argument("stored user is not a JSON object");
    ValueMap map;
    map.reserve(json.size());
    for (const auto& [key, value] : json.items())
        map.emplace_back(Value(QString::fromStdString(key)), jsonToValue(value));
    return fromMap(map);
}

UserModel UserModel::withPassword(QString newPassword) const
{
    // The change is made on a copy, so this record keeps its password.
    UserFields changed = fields();
    changed.password = std::move(newPassword);
    return UserModel(std::move(changed));
}

QString UserModel::toString() const
{
    // The places are filled in one pass, so percent signs in the user's own texts are not taken
    // for places. The email address comes before the profile URL here, so keep the arguments in
    // step with the numbers.
    return QStringLiteral("UserModel(id: %1, displayName: %2, emailAddress: %3, profileUrl: %4, "
                          "password: ***, mobileNumber: %5, userType: %6, studioName: %7, "
                          "websiteUrl: %8, referralSource: %9)")
        .arg(id(), displayName(), emailAddress(), optionalText(profileUrl()), optionalText(mobileNumber()),
             optionalText(userType()), optionalText(studioName()), optionalText(websiteUrl()),
             optionalText(referralSource()));
}

size_t qHash(const UserModel& user, size_t seed)
{
    // An absent text contributes 0, which leaves the XOR unchanged. The fields used are those
    // operator== compares, so equal users hash alike.
    const auto h = [](const OptionalText& text) { return text ? ::qHash(*text) : size_t(0); };
    return seed ^ ::qHash(user.id()) ^ ::qHash(user.displayName()) ^ h(user.profileUrl())
        ^ ::qHash(user.emailAddress()) ^ ::qHash(user.password()) ^ h(user.mobileNumber())
        ^ h(user.userType()) ^ h(user.studioName()) ^ h(user.websiteUrl()) ^ h(user.referralSource());
}

} // namespace kv::core
