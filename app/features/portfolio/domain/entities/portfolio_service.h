// One service that a portfolio offers.
#pragma once

#include "core/utils/date_time.h"
#include "features/portfolio/domain/entities/value_parts.h"
#include "kavisto/channels/value.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kv::portfolio {

struct PortfolioService {
    QString id;
    QString portfolioId;
    QString name;
    QString description;
    std::optional<QString> price;
    std::optional<QString> duration;
    SharedList<QString> features;
    int64_t order = 0;
    core::DateTime createdAt;

    bool operator==(const PortfolioService&) const = default;
    QString toString() const;

    ValueMap toMap() const;
    // Throws std::invalid_argument when the map breaks a reading rule.
    static PortfolioService fromMap(const ValueMap& map);
};

size_t qHash(const PortfolioService& value, size_t seed = 0);

} // namespace kv::portfolio
