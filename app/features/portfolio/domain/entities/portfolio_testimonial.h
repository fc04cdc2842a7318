// One client testimonial of a portfolio.
#pragma once

#include "core/utils/date_time.h"
#include "kavisto/channels/value.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kv::portfolio {

struct PortfolioTestimonial {
    QString id;
    QString portfolioId;
    QString clientName;
    std::optional<QString> clientTitle;
    std::optional<QString> clientCompany;
    std::optional<QString> clientImageUrl;
    QString testimonial;
    int64_t rating = 0;
    int64_t order = 0;
    core::DateTime createdAt;

    bool operator==(const PortfolioTestimonial&) const = default;
    QString toString() const;

    ValueMap toMap() const;
    // Throws std::invalid_argument when the map breaks a reading rule.
    static PortfolioTestimonial fromMap(const ValueMap& map);
};

size_t qHash(const PortfolioTestimonial& value, size_t seed = 0);

} // namespace kv::portfolio
