// A portfolio's look.
#pragma once

#include "core/utils/date_time.h"
#include "features/portfolio/domain/entities/portfolio_enums.h"
#include "kavisto/channels/value.h"

#include <QString>

#include <optional>

namespace kv::portfolio {

// A plain value with no checks of its own: the kinds of the fields are enforced by fromMap, and
// changes go through copyWith, which leaves the original untouched.
struct PortfolioTheme {
    // May be empty.
    QString id;
    QString portfolioId;
    // The braces give zero instead of an indeterminate value until a layout is set.
    PortfolioLayout layout{};
    PortfolioColorScheme colorScheme{};
    std::optional<QString> customPrimaryColor;
    std::optional<QString> customSecondaryColor;
    std::optional<QString> fontFamily;
    std::optional<double> fontSize;
    bool showLogo = false;
    bool showContactInfo = false;
    bool showSocialLinks = false;
    core::DateTime createdAt;
    core::DateTime updatedAt;

    // What copyWith may replace; none keeps the current value.
    struct Replacements {
        std::optional<PortfolioLayout> layout;
        std::optional<PortfolioColorScheme> colorScheme;
        // None keeps the present colour, so this cannot be used to remove one.
        std::optional<QString> customPrimaryColor;
        std::optional<QString> customSecondaryColor;
        std::optional<QString> fontFamily;
        std::optional<double> fontSize;
        std::optional<bool> showLogo;
        std::optional<bool> showContactInfo;
        std::optional<bool> showSocialLinks;
        std::optional<core::DateTime> updatedAt;
    };
    PortfolioTheme copyWith(const Replacements& r) const;

    // Compares updatedAt too, so a copy that differs only in its time is not equal.
    bool operator==(const PortfolioTheme&) const = default;
    QString toString() const;

    ValueMap toMap() const;
    // Throws std::invalid_argument when the map breaks a reading rule.
    static PortfolioTheme fromMap(const ValueMap& map);
};

// The seed is combined with the field hashes, so one seed must serve all lookups in a table.
size_t qHash(const PortfolioTheme& value, size_t seed = 0);

} // namespace kv::portfolio
