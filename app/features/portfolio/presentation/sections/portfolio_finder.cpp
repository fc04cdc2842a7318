/*
 * Searches whatever state the container is in for one portfolio, choosing at compile time how each
 * state case is read. findPortfolio reports a miss as text; findForSection logs that text and
 * applies the section's policy. Both hand out the entity by value, so a result stays usable after
 * the state is replaced.
 */
#include "features/portfolio/presentation/sections/portfolio_finder.h"

#include "core/logging/log_categories.h"
#include "core/widgets/snack_bar.h"

#include <type_traits>

namespace kv::portfolio {
namespace {

// Such a case also satisfies CarriesList, so findPortfolio has to test this concept first;
// otherwise the single portfolio would never be looked at.
template <class Case>
concept CarriesOnePortfolio = requires(const Case& c) {
    { c.portfolio } -> std::convertible_to<PortfolioEntity>;
    { c.portfolios } -> std::convertible_to<PortfolioList>;
};
template <class Case>
concept CarriesList = requires(const Case& c) {
    { c.portfolios } -> std::convertible_to<PortfolioList>;
};

std::optional<PortfolioEntity> entryWithId(const PortfolioList& list, const QString& id)
{
    for (const PortfolioEntity& p : list) {
        if (p.id == id)
            return p;
    }
    return std::nullopt;
}

} // namespace

PortfolioLookup findPortfolio(const PortfolioManagementState& state, const QString& portfolioId)
{
    return std::visit(
        [&](const auto& s) -> PortfolioLookup {
            using Case = std::decay_t<decltype(s)>;
            const QString name = QString::fromLatin1(Case::caseName);
            std::optional<PortfolioEntity> found;
            if constexpr (CarriesOnePortfolio<Case>) {
                // The case's own portfolio wins over a list entry with the same id, so when the
                // two differ the single one is answered.
                found = s.portfolio.id == portfolioId ? std::optional(s.portfolio) : entryWithId(s.portfolios, portfolioId);
            } else if constexpr (CarriesList<Case>) {
                found = entryWithId(s.portfolios, portfolioId);
            } else {
                return {std::nullopt, QStringLiteral("No portfolio loaded in %1 state").arg(name)};
            }
            if (!found)
                return {std::nullopt, QStringLiteral("Portfolio not found in %1 state").arg(name)};
            return {std::move(found), QString()};
        },
        state);
}

std::optional<PortfolioEntity> findForSection(QWidget* section, FinderPolicy policy,
                                              const PortfolioManagementState& state, const QString& portfolioId)
{
    PortfolioLookup lookup = findPortfolio(state, portfolioId);
    if (lookup.portfolio)
        return std::move(lookup.portfolio);
    qCWarning(lcPortfolio).noquote() << "❌ Portfolio section:" << lookup.error;
    // The warning above is logged under either policy; with Raise the empty result is the caller's
    // only sign of the failure.
    if (policy == FinderPolicy::Silent)
        core::showSnackBar(section, kNothingSavedNotice, core::SnackBarKind::Validation);
    return std::nullopt;
}

} // namespace kv::portfolio
