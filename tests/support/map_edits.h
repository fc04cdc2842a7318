// A stored map with one key set or removed, for tests that feed strict record reads a bad map.
#pragma once

#include "core/cloud/value_fields.h"
#include "kavisto/channels/value.h"

#include <QLatin1String>
#include <QString>

namespace kv::test {

// Replaces the key's value in place, or appends the key when absent.
inline ValueMap withKey(ValueMap map, const char* key, Value value)
{
    cloud::setField(map, QString::fromLatin1(key), std::move(value));
    return map;
}

inline ValueMap withoutKey(ValueMap map, const char* key)
{
    std::erase_if(map, [key](const auto& entry) { return entry.first.toString() == QLatin1String(key); });
    return map;
}

} // namespace kv::test
