/*
 * Prints and hashes one offered service, writes it to its stored map and reads it back. Price and
 * duration are optional texts kept as written, with no parsing or arithmetic on them here. The
 * features are a shared list compared by identity, so equal texts in separate lists do not make
 * two services equal.
 */
#include "features/portfolio/domain/entities/portfolio_service.h"

#include "features/portfolio/domain/entities/stored_map_reader.h"
#include "features/portfolio/domain/entities/stored_map_writer.h"

namespace kv::portfolio {

QString PortfolioService::toString() const
{
    return ValueText("PortfolioService")
        .field("id", id)
        .field("portfolioId", portfolioId)
        .field("name", name)
        .field("description", description)
        .field("price", price)
        .field("duration", duration)
        .field("features", features)
        .field("order", order)
        .field("createdAt", createdAt)
        .text();
}

ValueMap PortfolioService::toMap() const
{
    // Nine keys follow, matching this count.
    return StoredMapWriter(9)
        .put("id", id)
        .put("portfolioId", portfolioId)
        .put("name", name)
        .put("description", description)
        .put("price", price)
        .put("duration", duration)
        .put("features", features)
        .put("order", Value(order))
        .put("createdAt", createdAt)
        .take();
}

PortfolioService PortfolioService::fromMap(const ValueMap& map)
{
    const StoredMapReader r(map, "service");
    // Each key has to match the one toMap writes, and its reader the field's type: texts for the
    // features, integer for the order, optionalText where none is allowed.
    return PortfolioService{
        .id = r.text("id"),
        .portfolioId = r.text("portfolioId"),
        .name = r.text("name"),
        .description = r.text("description"),
        .price = r.optionalText("price"),
        .duration = r.optionalText("duration"),
        .features = r.texts("features"),
        .order = r.integer("order"),
        .createdAt = r.date("createdAt"),
    };
}

size_t qHash(const PortfolioService& v, size_t seed)
{
    // Has the same nine fields as ==, so equal services land in the same hash bucket.
    return hashFields(seed, v.id, v.portfolioId, v.name, v.description, v.price, v.duration, v.features, v.order,
                      v.createdAt);
}

} // namespace kv::portfolio
