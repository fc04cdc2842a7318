// Closed unions of plain structs (events and states): text forms and visiting helpers.
//
// A case is an aggregate with a defaulted operator==, a static name and, when it has fields,
// a describe() that lists them:
//
//   struct LoggedIn {
//       static constexpr const char* caseName = "loggedIn";
//       UserModel user;
//       bool operator==(const LoggedIn&) const = default;
//       void describe(kv::core::TextForm& f) const { f.field("user", user); }
//   };
//   using AuthenticationState = std::variant<Initial, Loading, LoggedIn>;
//   template <> inline constexpr const char* kv::core::unionName<AuthenticationState> = "AuthenticationState";
//
//   kv::core::toText(state)  ->  "AuthenticationState.loggedIn(user: ...)"
//
// Secrets are listed with f.secret("password"), which always reads "***".
#pragma once

#include "core/errors/failures.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kv::core {

// Each union names itself by specialising this.
template <class Union>
inline constexpr const char* unionName = "Union";

class TextForm;

template <class T>
concept Describable = requires(const T& value, TextForm& form) { value.describe(form); };

template <class T>
concept HasToString = requires(const T& value) {
    { value.toString() } -> std::convertible_to<QString>;
};

template <class T>
struct IsStdVariant : std::false_type {};
template <class... Ts>
struct IsStdVariant<std::variant<Ts...>> : std::true_type {};

template <class T>
QString valueText(const T& value);

// Collects "name: value" pairs of one case.
class TextForm {
public:
    template <class T>
    TextForm& field(const char* name, const T& value)
    {
        m_parts << QString::fromUtf8(name) + QStringLiteral(": ") + valueText(value);
        return *this;
    }
    // A password, hash, PIN or token: never written out.
    TextForm& secret(const char* name)
    {
        m_parts << QString::fromUtf8(name) + QStringLiteral(": ***");
        return *this;
    }
    QString joined() const { return m_parts.join(QStringLiteral(", ")); }

private:
    QStringList m_parts;
};

template <class Union>
QString toText(const Union& value);

// The text of one field value.
template <class T>
QString valueText(const T& value)
{
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, QString>) {
        return value;
    } else if constexpr (std::is_same_v<V, bool>) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_integral_v<V> || std::is_floating_point_v<V>) {
        return QString::number(value);
    } else if constexpr (std::is_enum_v<V>) {
        return QString::number(static_cast<std::underlying_type_t<V>>(value));
    } else if constexpr (std::is_same_v<V, std::nullptr_t> || std::is_same_v<V, std::monostate>) {
        return QStringLiteral("null");
    } else if constexpr (requires { typename V::element_type; value.get(); }) {
        // smart pointers, failures among them
        return value ? valueText(*value) : QStringLiteral("null");
    } else if constexpr (requires { value.has_value(); *value; }) {
        return value ? valueText(*value) : QStringLiteral("null");
    } else if constexpr (IsStdVariant<V>::value) {
        return toText(value);
    } else if constexpr (HasToString<V>) {
        return value.toString();
    } else if constexpr (requires { value.begin()->first; value.begin()->second; }) {
        QStringList entries;
        for (const auto& [k, v] : value)
            entries << valueText(k) + QStringLiteral(": ") + valueText(v);
        return QStringLiteral("{") + entries.join(QStringLiteral(", ")) + QStringLiteral("}");
    } else if constexpr (requires { value.begin(); value.end(); }) {
        QStringList entries;
        for (const auto& item : value)
            entries << valueText(item);
        return QStringLiteral("[") + entries.join(QStringLiteral(", ")) + QStringLiteral("]");
    } else {
        static_assert(sizeof(V) == 0, "valueText: give this type a toString()");
    }
}

// "Union.case(field: value, ...)"
template <class Union>
QString toText(const Union& value)
{
    return std::visit(
        [](const auto& c) {
            using C = std::remove_cvref_t<decltype(c)>;
            QString fields;
            if constexpr (Describable<C>) {
                TextForm form;
                c.describe(form);
                fields = form.joined();
            }
            return QString::fromUtf8(unionName<Union>) + QLatin1Char('.') + QString::fromUtf8(C::caseName)
                + QLatin1Char('(') + fields + QLatin1Char(')');
        },
        value);
}

template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// One function per case; a missing case does not compile.
template <class Union, class... Fs>
decltype(auto) when(Union&& value, Fs&&... cases)
{
    return std::visit(Overloaded{std::forward<Fs>(cases)...}, std::forward<Union>(value));
}

// Same as when(): the functions receive the case itself.
template <class Union, class... Fs>
decltype(auto) map(Union&& value, Fs&&... cases)
{
    return std::visit(Overloaded{std::forward<Fs>(cases)...}, std::forward<Union>(value));
}

// The listed cases, and orElse() for every other one.
template <class Union, class OrElse, class... Fs>
decltype(auto) maybeWhen(Union&& value, OrElse&& orElse, Fs&&... cases)
{
    return std::visit(Overloaded{std::forward<Fs>(cases)..., [&orElse](const auto&) { return orElse(); }},
                      std::forward<Union>(value));
}

// The listed cases; other cases answer an empty optional (or do nothing for void functions).
template <class Result, class Union, class... Fs>
std::optional<Result> whenOrNull(Union&& value, Fs&&... cases)
{
    return std::visit(Overloaded{[&](const auto& c) -> std::optional<Result> {
                          auto fs = Overloaded{cases...};
                          if constexpr (std::is_invocable_v<decltype(fs), decltype(c)>)
                              return std::optional<Result>(fs(c));
                          else
                              return std::nullopt;
                      }},
                      std::forward<Union>(value));
}
template <class Union, class... Fs>
void whenOrNothing(Union&& value, Fs&&... cases)
{
    std::visit([&](const auto& c) {
        auto fs = Overloaded{cases...};
        if constexpr (std::is_invocable_v<decltype(fs), decltype(c)>)
            fs(c);
    },
               std::forward<Union>(value));
}

template <class Case, class Union>
bool is(const Union& value)
{
    return std::holds_alternative<Case>(value);
}

// The case, or null when the value holds another case.
template <class Case, class Union>
const Case* as(const Union& value)
{
    return std::get_if<Case>(&value);
}

} // namespace kv::core
