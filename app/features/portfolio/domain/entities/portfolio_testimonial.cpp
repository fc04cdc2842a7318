/*
 * Converts a client testimonial to debug text, to a stored map and to a hash, and rebuilds one
 * from such a map. toMap and fromMap must use the same keys and value kinds, because the reader
 * fills in nothing that is absent. An absent title, company or image is written as null and read
 * back as none.
 */
#include "features/portfolio/domain/entities/portfolio_testimonial.h"

#include "features/portfolio/domain/entities/stored_map_reader.h"
#include "features/portfolio/domain/entities/stored_map_writer.h"
#include "features/portfolio/domain/entities/value_parts.h"

namespace kv::portfolio {

QString PortfolioTestimonial::toString() const
{
    return ValueText("PortfolioTestimonial")
        .field("id", id)
        .field("portfolioId", portfolioId)
        .field("clientName", clientName)
        .field("clientTitle", clientTitle)
        .field("clientCompany", clientCompany)
        .field("clientImageUrl", clientImageUrl)
        .field("testimonial", testimonial)
        .field("rating", rating)
        .field("order", order)
        .field("createdAt", createdAt)
        .text();
}

ValueMap PortfolioTestimonial::toMap() const
{
    // The 10 only reserves room. rating and order are wrapped in Value by hand: a bare integer
    // also converts to an optional double, and r.integer refuses a real when the map is read.
    return StoredMapWriter(10)
        .put("id", id)
        .put("portfolioId", portfolioId)
        .put("clientName", clientName)
        .put("clientTitle", clientTitle)
        .put("clientCompany", clientCompany)
        .put("clientImageUrl", clientImageUrl)
        .put("testimonial", testimonial)
        .put("rating", Value(rating))
        .put("order", Value(order))
        .put("createdAt", createdAt)
        .take();
}

PortfolioTestimonial PortfolioTestimonial::fromMap(const ValueMap& map)
{
    const StoredMapReader r(map, "testimonial");
    // Braced initialisers run in order, so with several bad fields the exception names the first
    // one listed here.
    return PortfolioTestimonial{
        .id = r.text("id"),
        .portfolioId = r.text("portfolioId"),
        .clientName = r.text("clientName"),
        .clientTitle = r.optionalText("clientTitle"),
        .clientCompany = r.optionalText("clientCompany"),
        .clientImageUrl = r.optionalText("clientImageUrl"),
        .testimonial = r.text("testimonial"),
        .rating = r.integer("rating"),
        .order = r.integer("order"),
        .createdAt = r.date("createdAt"),
    };
}

size_t qHash(const PortfolioTestimonial& v, size_t seed)
{
    // A new field belongs here as well as in the struct, or values differing only in it share a
    // hash.
    return hashFields(seed, v.id, v.portfolioId, v.clientName, v.clientTitle, v.clientCompany, v.clientImageUrl,
                      v.testimonial, v.rating, v.order, v.createdAt);
}

} // namespace kv::portfolio
