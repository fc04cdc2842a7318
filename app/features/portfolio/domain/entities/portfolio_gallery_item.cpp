/*
 * Copies a gallery image with new wording, and converts it to text, to a hash and to its stored
 * map and back. The copy can change only title, description and category; the ids, image URL,
 * order and creation date stay as they were. The order is merely carried along, as nothing here
 * sorts by it.
 */
#include "features/portfolio/domain/entities/portfolio_gallery_item.h"

#include "features/portfolio/domain/entities/stored_map_reader.h"
#include "features/portfolio/domain/entities/stored_map_writer.h"
#include "features/portfolio/domain/entities/value_parts.h"

namespace kv::portfolio {

PortfolioGalleryItem PortfolioGalleryItem::copyWith(const Replacements& r) const
{
    PortfolioGalleryItem copy = *this;
    // The test asks whether a replacement is present, not whether it has text: an empty string
    // replaces "Sunset", while none keeps it. So a title can be blanked this way but not set back
    // to none.
    copy.title = r.title ? r.title : title;
    copy.description = r.description ? r.description : description;
    copy.category = r.category ? r.category : category;
    return copy;
}

QString PortfolioGalleryItem::toString() const
{
    return ValueText("PortfolioGalleryItem")
        .field("id", id)
        .field("portfolioId", portfolioId)
        .field("imageUrl", imageUrl)
        .field("title", title)
        .field("description", description)
        .field("category", category)
        .field("order", order)
        .field("createdAt", createdAt)
        .text();
}

ValueMap PortfolioGalleryItem::toMap() const
{
    // Eight keys follow, matching this count.
    return StoredMapWriter(8)
        .put("id", id)
        .put("portfolioId", portfolioId)
        .put("imageUrl", imageUrl)
        .put("title", title)
        .put("description", description)
        .put("category", category)
        .put("order", Value(order))
        .put("createdAt", createdAt)
        .take();
}

PortfolioGalleryItem PortfolioGalleryItem::fromMap(const ValueMap& map)
{
    const StoredMapReader r(map, "gallery item");
    // Only title, description and category are read as optional, in line with the fields that can
    // hold none.
    return PortfolioGalleryItem{
        .id = r.text("id"),
        .portfolioId = r.text("portfolioId"),
        .imageUrl = r.text("imageUrl"),
        .title = r.optionalText("title"),
        .description = r.optionalText("description"),
        .category = r.optionalText("category"),
        .order = r.integer("order"),
        .createdAt = r.date("createdAt"),
    };
}

size_t qHash(const PortfolioGalleryItem& v, size_t seed)
{
    // Takes in the eight fields of ==, so equal items hash alike.
    return hashFields(seed, v.id, v.portfolioId, v.imageUrl, v.title, v.description, v.category, v.order,
                      v.createdAt);
}

} // namespace kv::portfolio
