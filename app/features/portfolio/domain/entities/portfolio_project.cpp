/*
 * Prints and hashes one showcased project, writes it to its stored map and reads it back. toMap
 * and fromMap have to agree on the eleven keys and on the kind of value under each. The tags are a
 * shared list, which compares by identity, so two projects with the same tag texts in separate
 * lists are not equal.
 */
#include "features/portfolio/domain/entities/portfolio_project.h"

#include "features/portfolio/domain/entities/stored_map_reader.h"
#include "features/portfolio/domain/entities/stored_map_writer.h"

namespace kv::portfolio {

QString PortfolioProject::toString() const
{
    return ValueText("PortfolioProject")
        .field("id", id)
        .field("portfolioId", portfolioId)
        .field("name", name)
        .field("description", description)
        .field("imageUrl", imageUrl)
        .field("projectId", projectId)
        .field("clientName", clientName)
        .field("projectDate", projectDate)
        .field("tags", tags)
        .field("order", order)
        .field("createdAt", createdAt)
        .text();
}

ValueMap PortfolioProject::toMap() const
{
    // The count covers the eleven keys below, and a new key raises it by one.
    return StoredMapWriter(11)
        .put("id", id)
        .put("portfolioId", portfolioId)
        .put("name", name)
        .put("description", description)
        .put("imageUrl", imageUrl)
        .put("projectId", projectId)
        .put("clientName", clientName)
        .put("projectDate", projectDate)
        .put("tags", tags)
        .put("order", Value(order))
        .put("createdAt", createdAt)
        .take();
}

PortfolioProject PortfolioProject::fromMap(const ValueMap& map)
{
    const StoredMapReader r(map, "project");
    // projectDate goes through the optional reader because its field can be none; createdAt has no
    // such state and uses the plain one. Designated initialisers must keep the order in which the
    // struct declares its members.
    return PortfolioProject{
        .id = r.text("id"),
        .portfolioId = r.text("portfolioId"),
        .name = r.text("name"),
        .description = r.text("description"),
        .imageUrl = r.optionalText("imageUrl"),
        .projectId = r.optionalText("projectId"),
        .clientName = r.optionalText("clientName"),
        .projectDate = r.optionalDate("projectDate"),
        .tags = r.texts("tags"),
        .order = r.integer("order"),
        .createdAt = r.date("createdAt"),
    };
}

size_t qHash(const PortfolioProject& v, size_t seed)
{
    // A new member joins == by itself because that is defaulted, but it has to be added to this
    // list by hand.
    return hashFields(seed, v.id, v.portfolioId, v.name, v.description, v.imageUrl, v.projectId, v.clientName,
                      v.projectDate, v.tags, v.order, v.createdAt);
}

} // namespace kv::portfolio
