/*
 * Copies a portfolio with some fields replaced, prints it, hashes it and converts it to and from
 * its stored map. Nested values do their own conversion: the contact details and the theme are
 * called directly, and for the lists fromMap hands the reader each item type's own fromMap. toJson
 * builds on toMap, so a change to the stored keys shows in the JSON as well.
 */
#include "features/portfolio/domain/entities/portfolio_entity.h"

#include "core/cloud/value_json.h"
#include "features/portfolio/domain/entities/stored_map_reader.h"
#include "features/portfolio/domain/entities/stored_map_writer.h"

namespace kv::portfolio {
namespace {

// Null stands for "not replaced", so a list needs no optional around it. Lists compare by
// identity, and handing back the current one keeps an untouched list equal in the copy.
template <class T>
SharedList<T> replaced(const SharedList<T>& replacement, const SharedList<T>& current)
{
    return replacement ? replacement : current;
}

} // namespace

PortfolioEntity PortfolioEntity::copyWith(const Replacements& r) const
{
    // Starting from a full copy carries over what Replacements has no member for: name,
    // description, both image URLs and the contact details. With only status given as published,
    // the copy differs in status alone; updatedAt keeps its old value unless the caller passes a
    // new one.
    PortfolioEntity copy = *this;
    copy.id = r.id.value_or(id);
    copy.galleries = replaced(r.galleries, galleries);
    copy.projects = replaced(r.projects, projects);
    copy.services = replaced(r.services, services);
    copy.testimonials = replaced(r.testimonials, testimonials);
    copy.socialLinks = replaced(r.socialLinks, socialLinks);
    copy.theme = r.theme.value_or(theme);
    copy.status = r.status.value_or(status);
    copy.createdAt = r.createdAt.value_or(createdAt);
    copy.updatedAt = r.updatedAt.value_or(updatedAt);
    return copy;
}

QString PortfolioEntity::toString() const
{
    return ValueText("PortfolioEntity")
        .field("id", id)
        .field("name", name)
        .field("description", description)
        .field("profileImageUrl", profileImageUrl)
        .field("logoUrl", logoUrl)
        .field("contactInfo", contactInfo)
        .field("galleries", galleries)
        .field("projects", projects)
        .field("services", services)
        .field("testimonials", testimonials)
        .field("socialLinks", socialLinks)
        .field("theme", theme)
        .field("status", status)
        .field("createdAt", createdAt)
        .field("updatedAt", updatedAt)
        .text();
}

// Entity and model are one type: every value already converts itself.
PortfolioEntity PortfolioEntity::fromEntity(const PortfolioEntity& entity)
{
    return entity;
}

ValueMap PortfolioEntity::toMap() const
{
    // Fifteen keys follow, matching this count.
    return StoredMapWriter(15)
        .put("id", id)
        .put("name", name)
        .put("description", description)
        .put("profileImageUrl", profileImageUrl)
        .put("logoUrl", logoUrl)
        .put("contactInfo", Value(contactInfo.toMap()))
        .put("galleries", galleries)
        .put("projects", projects)
        .put("services", services)
        .put("testimonials", testimonials)
        .put("socialLinks", socialLinks)
        .put("theme", Value(theme.toMap()))
        .put("status", status)
        .put("createdAt", createdAt)
        .put("updatedAt", updatedAt)
        .take();
}

std::string PortfolioEntity::toJson() const
{
    return core::toJsonText(toMap());
}

PortfolioEntity PortfolioEntity::fromMap(const ValueMap& map)
{
    const StoredMapReader r(map, "portfolio");
    // The initialisers run in this order, so the first field that cannot be read decides which
    // error is thrown. An exception from a nested fromMap passes through as well, and no partly
    // filled portfolio is returned.
    return PortfolioEntity{
        .id = r.text("id"),
        .name = r.text("name"),
        .description = r.text("description"),
        .profileImageUrl = r.optionalText("profileImageUrl"),
        .logoUrl = r.optionalText("logoUrl"),
        .contactInfo = ContactInfo::fromMap(r.map("contactInfo")),
        .galleries = r.list("galleries", &PortfolioGalleryItem::fromMap),
        .projects = r.list("projects", &PortfolioProject::fromMap),
        .services = r.list("services", &PortfolioService::fromMap),
        .testimonials = r.list("testimonials", &PortfolioTestimonial::fromMap),
        .socialLinks = r.list("socialLinks", &SocialLink::fromMap),
        .theme = PortfolioTheme::fromMap(r.map("theme")),
        .status = r.member<PortfolioStatus>("status"),
        .createdAt = r.date("createdAt"),
        .updatedAt = r.date("updatedAt"),
    };
}

size_t qHash(const PortfolioEntity& v, size_t seed)
{
    // Covers the fifteen fields that == compares. A field hashed here but left out of == could
    // make equal portfolios hash differently.
    return hashFields(seed, v.id, v.name, v.description, v.profileImageUrl, v.logoUrl, v.contactInfo, v.galleries,
                      v.projects, v.services, v.testimonials, v.socialLinks, v.theme, v.status, v.createdAt,
                      v.updatedAt);
}

} // namespace kv::portfolio
