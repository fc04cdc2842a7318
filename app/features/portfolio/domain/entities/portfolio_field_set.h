// A set of a portfolio's fields: those that a sender changed, so that only they are applied
// to the portfolio as it stands when the change is stored.
#pragma once

#include "features/portfolio/domain/entities/portfolio_entity.h"

#include <QString>

#include <cstdint>
#include <initializer_list>

namespace kv::portfolio {

enum class PortfolioField {
    name,
    description,
    profileImageUrl,
    logoUrl,
    contactInfo,
    galleries,
    projects,
    services,
    testimonials,
    socialLinks,
    theme,
    status,
};

template <>
struct EnumNames<PortfolioField> {
    static constexpr std::string_view type = "PortfolioField";
    static constexpr std::array<std::string_view, 12> members = {
        "name",     "description", "profileImageUrl", "logoUrl", "contactInfo", "galleries",
        "projects", "services",    "testimonials",    "socialLinks", "theme",   "status"};
};

class PortfolioFieldSet {
public:
    PortfolioFieldSet(std::initializer_list<PortfolioField> fields);

    bool contains(PortfolioField field) const;
    // `base` with each field of the set taken from `source`; id and dates stay those of `base`.
    PortfolioEntity applied(const PortfolioEntity& base, const PortfolioEntity& source) const;

    // "[name, theme]", in declaration order.
    QString toString() const;
    bool operator==(const PortfolioFieldSet&) const = default;

private:
    uint32_t m_bits = 0;
};

} // namespace kv::portfolio
