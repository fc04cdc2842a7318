// One link of a portfolio to a social platform or a web site.
#pragma once

#include "core/utils/date_time.h"
#include "features/portfolio/domain/entities/portfolio_enums.h"
#include "kavisto/channels/value.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kv::portfolio {

struct SocialLink {
    QString id;
    QString portfolioId;
    SocialPlatform platform{};
    QString url;
    std::optional<QString> label;
    int64_t order = 0;
    core::DateTime createdAt;

    bool operator==(const SocialLink&) const = default;
    QString toString() const;

    ValueMap toMap() const;
    // Throws std::invalid_argument when the map breaks a reading rule.
    static SocialLink fromMap(const ValueMap& map);
};

size_t qHash(const SocialLink& value, size_t seed = 0);

} // namespace kv::portfolio
