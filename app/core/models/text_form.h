// Pieces of the records' text forms, which serve diagnostics only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::core::text_form {

// Always with a fraction or exponent, as a real is written: 1024.0, 0.5, 1e+300.
QString real(double value);

// "[a, b]" of the elements' text forms; "null" when there is no list.
template <class T> QString list(const std::optional<QList<T>>& elements)
{
    if (!elements)
        return QStringLiteral("null");
    QStringList texts;
    for (const T& element : *elements)
        texts << element.toString();
    return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

template <class T> QString list(const QList<T>& elements)
{
    return list(std::optional<QList<T>>(elements));
}

} // namespace kv::core::text_form
