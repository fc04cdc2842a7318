// A portfolio: one public page of the studio, stored as one document of "portfolios".
#pragma once

#include "core/utils/date_time.h"
#include "features/portfolio/domain/entities/contact_info.h"
#include "features/portfolio/domain/entities/portfolio_enums.h"
#include "features/portfolio/domain/entities/portfolio_gallery_item.h"
#include "features/portfolio/domain/entities/portfolio_project.h"
#include "features/portfolio/domain/entities/portfolio_service.h"
#include "features/portfolio/domain/entities/portfolio_testimonial.h"
#include "features/portfolio/domain/entities/portfolio_theme.h"
#include "features/portfolio/domain/entities/social_link.h"
#include "features/portfolio/domain/entities/value_parts.h"
#include "kavisto/channels/value.h"

#include <QList>
#include <QString>

#include <optional>
#include <string>

namespace kv::portfolio {

struct PortfolioEntity {
    // The document id; empty for a portfolio not stored yet.
    QString id;
    QString name;
    QString description;
    // Carried through every change; nothing sets them.
    std::optional<QString> profileImageUrl;
    std::optional<QString> logoUrl;
    ContactInfo contactInfo;
    SharedList<PortfolioGalleryItem> galleries;
    SharedList<PortfolioProject> projects;
    SharedList<PortfolioService> services;
    SharedList<PortfolioTestimonial> testimonials;
    SharedList<SocialLink> socialLinks;
    PortfolioTheme theme;
    PortfolioStatus status{};
    core::DateTime createdAt;
    core::DateTime updatedAt;

    // What copyWith may replace; none (or a null list) keeps the current value.
    struct Replacements {
        std::optional<QString> id;
        SharedList<PortfolioGalleryItem> galleries;
        SharedList<PortfolioProject> projects;
        SharedList<PortfolioService> services;
        SharedList<PortfolioTestimonial> testimonials;
        SharedList<SocialLink> socialLinks;
        std::optional<PortfolioTheme> theme;
        std::optional<PortfolioStatus> status;
        std::optional<core::DateTime> createdAt;
        std::optional<core::DateTime> updatedAt;
    };
    PortfolioEntity copyWith(const Replacements& r) const;

    // Same instants, lists by identity.
    bool operator==(const PortfolioEntity&) const = default;
    QString toString() const;

    // The stored form, in the document's key order, without the owner's "userId".
    static PortfolioEntity fromEntity(const PortfolioEntity& entity);
    ValueMap toMap() const;
    // The JSON text of toMap().
    std::string toJson() const;
    // Throws std::invalid_argument when the map breaks a reading rule; "userId" and unknown
    // keys are ignored. Top-level timestamps must have been normalised first.
    static PortfolioEntity fromMap(const ValueMap& map);
};

size_t qHash(const PortfolioEntity& value, size_t seed = 0);

using PortfolioList = QList<PortfolioEntity>;

} // namespace kv::portfolio
