// What a portfolio must meet before it is stored.
#pragma once

#include "features/portfolio/domain/entities/portfolio_entity.h"

#include <QString>

#include <optional>

namespace kv::portfolio {

struct FieldRefusal {
    QString field;
    QString message;
    bool operator==(const FieldRefusal&) const = default;
};

// A name of 2 to 50 characters and a description of at most 500, counted in UTF-16 units as
// given (no trimming). The first rule broken, or none.
std::optional<FieldRefusal> validatePortfolio(const PortfolioEntity& portfolio);

} // namespace kv::portfolio
