// What the portfolio values share: lists held by pointer and compared by identity, hashing by
// exclusive or, and the text form "Name(field: value, ...)".
#pragma once

#include "core/bloc/union.h"
#include "core/utils/date_time.h"
#include "features/portfolio/domain/entities/portfolio_enums.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <type_traits>

namespace kv::portfolio {

// A list that never changes once made. Values that hold the very same list are equal; two
// lists with equal elements are not the same list. Code that changes a list makes a new one.
template <class T>
using SharedList = std::shared_ptr<const QList<T>>;

template <class T>
SharedList<T> makeList(QList<T> items)
{
    return std::make_shared<const QList<T>>(std::move(items));
}

// The list's items; none for a value made without its list.
template <class T>
const QList<T>& itemsOf(const SharedList<T>& list)
{
    static const QList<T> none;
    return list ? *list : none;
}

// Hash parts of one field, combined by exclusive or.
inline size_t hashPart(const QString& v) { return ::qHash(v); }
inline size_t hashPart(int64_t v) { return ::qHash(v); }
inline size_t hashPart(double v) { return ::qHash(v); }
inline size_t hashPart(bool v) { return ::qHash(v); }
inline size_t hashPart(const core::DateTime& v) { return core::qHash(v); }
template <class E>
    requires std::is_enum_v<E>
size_t hashPart(E v)
{
    return ::qHash(static_cast<int>(v));
}
template <class T>
size_t hashPart(const std::optional<T>& v)
{
    return v ? hashPart(*v) : 0;
}
template <class T>
size_t hashPart(const SharedList<T>& list)
{
    return ::qHash(static_cast<const void*>(list.get()));
}
template <class T>
    requires requires(const T& v) { qHash(v); }
size_t hashPart(const T& v)
{
    return qHash(v);
}

template <class... Fields>
size_t hashFields(size_t seed, const Fields&... fields)
{
    return (seed ^ ... ^ hashPart(fields));
}

// A field's value as the text forms show it: enumeration members by their text form, the
// rest as state and event text forms show them (none as null, lists in brackets).
template <class T>
QString fieldText(const T& value)
{
    if constexpr (std::is_enum_v<T>)
        return enumText(value);
    else
        return core::valueText(value);
}

// "Name(field: value, ...)"
class ValueText {
public:
    explicit ValueText(const char* typeName) : m_typeName(QString::fromLatin1(typeName)) {}

    template <class T>
    ValueText& field(const char* name, const T& value)
    {
        if (!m_fields.isEmpty())
            m_fields += QStringLiteral(", ");
        m_fields += QString::fromLatin1(name) + QStringLiteral(": ") + fieldText(value);
        return *this;
    }
    QString text() const { return m_typeName + QLatin1Char('(') + m_fields + QLatin1Char(')'); }

private:
    QString m_typeName;
    QString m_fields;
};

} // namespace kv::portfolio
