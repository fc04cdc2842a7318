// What the album values share: the text form "Name(field: value, ...)" and hashing of their
// fields, absent ones included.
#pragma once

#include "core/bloc/union.h"
#include "core/utils/date_time.h"
#include "kavisto/channels/value.h"

#include <QHashFunctions>
#include <QString>

#include <memory>
#include <optional>

namespace kv::digital_album {

inline size_t hashPart(const QString& v) { return ::qHash(v); }
inline size_t hashPart(int64_t v) { return ::qHash(v); }
inline size_t hashPart(bool v) { return ::qHash(v); }
inline size_t hashPart(const core::DateTime& v) { return core::qHash(v); }
template <class T>
size_t hashPart(const std::shared_ptr<T>& identity)
{
    return ::qHash(static_cast<const void*>(identity.get()));
}
template <class T>
size_t hashPart(const std::optional<T>& v)
{
    return v ? hashPart(*v) : 0;
}

// Order matters: the same values in other fields hash differently.
template <class... Fields>
size_t hashFields(size_t seed, const Fields&... fields)
{
    size_t hash = seed;
    ((hash = hash * 31 + hashPart(fields)), ...);
    return hash;
}

inline QString valueTextForm(const char* typeName, const core::TextForm& fields)
{
    return QString::fromLatin1(typeName) + QLatin1Char('(') + fields.joined() + QLatin1Char(')');
}

// A secret shown as "***" when present and null when absent.
inline QString maskedText(const std::optional<QString>& secret)
{
    return secret ? QStringLiteral("***") : QStringLiteral("null");
}

inline Value optionalValue(const std::optional<QString>& text)
{
    return text ? Value(*text) : Value();
}
inline Value optionalValue(const std::optional<int64_t>& number)
{
    return number ? Value(*number) : Value();
}

} // namespace kv::digital_album
