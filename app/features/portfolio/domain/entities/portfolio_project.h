// One project that a portfolio showcases.
#pragma once

#include "core/utils/date_time.h"
#include "features/portfolio/domain/entities/value_parts.h"
#include "kavisto/channels/value.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kv::portfolio {

struct PortfolioProject {
    QString id;
    QString portfolioId;
    QString name;
    QString description;
    std::optional<QString> imageUrl;
    // Carried through; nothing sets it.
    std::optional<QString> projectId;
    std::optional<QString> clientName;
    std::optional<core::DateTime> projectDate;
    SharedList<QString> tags;
    int64_t order = 0;
    core::DateTime createdAt;

    bool operator==(const PortfolioProject&) const = default;
    QString toString() const;

    ValueMap toMap() const;
    // Throws std::invalid_argument when the map breaks a reading rule.
    static PortfolioProject fromMap(const ValueMap& map);
};

size_t qHash(const PortfolioProject& value, size_t seed = 0);

} // namespace kv::portfolio
