/*
 * Checks a portfolio's name and then its description, and returns at the first refusal, so one
 * call reports at most one problem.
 */
#include "features/portfolio/domain/portfolio_rules.h"

namespace kv::portfolio {
namespace {

// The bounds are inclusive: names of 2 and 50 units pass, 1 and 51 are refused.
constexpr qsizetype kNameMin = 2;
constexpr qsizetype kNameMax = 50;
constexpr qsizetype kDescriptionMax = 500;

} // namespace

std::optional<FieldRefusal> validatePortfolio(const PortfolioEntity& portfolio)
{
    const QString nameField = QStringLiteral("name");
    // Tested before the minimum, so that an empty name gets its own message.
    if (portfolio.name.isEmpty())
        return FieldRefusal{nameField, QStringLiteral("Portfolio name is required")};
    if (portfolio.name.size() < kNameMin)
        return FieldRefusal{nameField, QStringLiteral("Portfolio name must be at least 2 characters")};
    if (portfolio.name.size() > kNameMax)
        return FieldRefusal{nameField, QStringLiteral("Portfolio name must be less than 50 characters")};
    if (portfolio.description.size() > kDescriptionMax)
        return FieldRefusal{QStringLiteral("description"), QStringLiteral("Description must be less than 500 characters")};
    return std::nullopt;
}

} // namespace kv::portfolio
