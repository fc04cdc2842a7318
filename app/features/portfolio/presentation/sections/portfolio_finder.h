// How a section finds the portfolio it edits in the container's current state, and what each
// section does when it is not there.
#pragma once

#include "features/portfolio/presentation/bloc/portfolio_management_state.h"

#include <QString>

#include <optional>

class QWidget;

namespace kv::portfolio {

struct PortfolioLookup {
    std::optional<PortfolioEntity> portfolio;
    // Why nothing was found; empty when found.
    QString error;
};

// States that carry one portfolio answer it when it has the id, else the first entry of their
// list with that id; states that carry only the list answer that entry. States without a list
// (initial, in progress, a failed load) find nothing.
PortfolioLookup findPortfolio(const PortfolioManagementState& state, const QString& portfolioId);

enum class FinderPolicy {
    // The action stops with the lookup's error, which goes to the diagnostics; its dialog stays.
    Raise,
    // The action is dropped; an orange notice says nothing was saved.
    Silent,
};

// The portfolio for a section's save or delete, or none after the policy's reaction.
std::optional<PortfolioEntity> findForSection(QWidget* section, FinderPolicy policy,
                                              const PortfolioManagementState& state, const QString& portfolioId);

inline const QString kNothingSavedNotice =
    QStringLiteral("Nothing was saved: the portfolio is not stored yet or is busy. Try again in a moment.");

} // namespace kv::portfolio
