// The four enumerations of a portfolio. A member's name is its stored form; its text form is
// the enumeration's name, a point and the member's name ("PortfolioStatus.draft").
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace kv::portfolio {

enum class PortfolioStatus { draft, published, archived };
enum class PortfolioLayout { grid, masonry, carousel, list };
enum class PortfolioColorScheme { adobeBlue, dark, light, custom };
enum class SocialPlatform { instagram, facebook, linkedin, twitter, youtube, tiktok, pinterest, website, other };

// The names of an enumeration and of its members, in declaration order.
template <class E>
struct EnumNames;

template <>
struct EnumNames<PortfolioStatus> {
    static constexpr std::string_view type = "PortfolioStatus";
    static constexpr std::array<std::string_view, 3> members = {"draft", "published", "archived"};
};
template <>
struct EnumNames<PortfolioLayout> {
    static constexpr std::string_view type = "PortfolioLayout";
    static constexpr std::array<std::string_view, 4> members = {"grid", "masonry", "carousel", "list"};
};
template <>
struct EnumNames<PortfolioColorScheme> {
    static constexpr std::string_view type = "PortfolioColorScheme";
    static constexpr std::array<std::string_view, 4> members = {"adobeBlue", "dark", "light", "custom"};
};
template <>
struct EnumNames<SocialPlatform> {
    static constexpr std::string_view type = "SocialPlatform";
    static constexpr std::array<std::string_view, 9> members = {
        "instagram", "facebook", "linkedin", "twitter", "youtube", "tiktok", "pinterest", "website", "other"};
};

// The member's name: its stored form.
template <class E>
QString memberName(E value)
{
    const std::string_view name = EnumNames<E>::members.at(static_cast<size_t>(value));
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// "PortfolioStatus.draft"
template <class E>
QString enumText(E value)
{
    const std::string_view type = EnumNames<E>::type;
    return QString::fromLatin1(type.data(), qsizetype(type.size())) + QLatin1Char('.') + memberName(value);
}

// The member of exactly that name, letter case included; none for any other text.
template <class E>
std::optional<E> memberNamed(const QString& name)
{
    const auto& members = EnumNames<E>::members;
    for (size_t i = 0; i < members.size(); ++i) {
        if (name == QLatin1String(members[i].data(), qsizetype(members[i].size())))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

} // namespace kv::portfolio
