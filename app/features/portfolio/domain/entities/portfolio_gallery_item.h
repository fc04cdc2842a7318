// One image of a portfolio's gallery.
#pragma once

#include "core/utils/date_time.h"
#include "kavisto/channels/value.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kv::portfolio {

struct PortfolioGalleryItem {
    QString id;
    QString portfolioId;
    // The download URL of the image in file storage.
    QString imageUrl;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> category;
    int64_t order = 0;
    core::DateTime createdAt;

    // What copyWith may replace; none keeps the current value.
    struct Replacements {
        std::optional<QString> title;
        std::optional<QString> description;
        std::optional<QString> category;
    };
    PortfolioGalleryItem copyWith(const Replacements& r) const;

    bool operator==(const PortfolioGalleryItem&) const = default;
    QString toString() const;

    ValueMap toMap() const;
    // Throws std::invalid_argument when the map breaks a reading rule.
    static PortfolioGalleryItem fromMap(const ValueMap& map);
};

size_t qHash(const PortfolioGalleryItem& value, size_t seed = 0);

} // namespace kv::portfolio
