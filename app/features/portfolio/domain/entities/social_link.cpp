/*
 * Gives a social link its debug text, stored map and hash, and reads it back from a map. The seven
 * keys of toMap are the ones fromMap asks for, and label is the only one that may be null.
 */
#include "features/portfolio/domain/entities/social_link.h"

#include "features/portfolio/domain/entities/stored_map_reader.h"
#include "features/portfolio/domain/entities/stored_map_writer.h"
#include "features/portfolio/domain/entities/value_parts.h"

namespace kv::portfolio {

QString SocialLink::toString() const
{
    return ValueText("SocialLink")
        .field("id", id)
        .field("portfolioId", portfolioId)
        .field("platform", platform)
        .field("url", url)
        .field("label", label)
        .field("order", order)
        .field("createdAt", createdAt)
        .text();
}

ValueMap SocialLink::toMap() const
{
    return StoredMapWriter(7)
        .put("id", id)
        .put("portfolioId", portfolioId)
        .put("platform", platform)
        .put("url", url)
        .put("label", label)
        .put("order", Value(order))
        .put("createdAt", createdAt)
        .take();
}

SocialLink SocialLink::fromMap(const ValueMap& map)
{
    const StoredMapReader r(map, "social link");
    // platform must be the exact name of a SocialPlatform member, or the exception reads: social
    // link field "platform" is not a member name. url is only required to be text.
    return SocialLink{
        .id = r.text("id"),
        .portfolioId = r.text("portfolioId"),
        .platform = r.member<SocialPlatform>("platform"),
        .url = r.text("url"),
        .label = r.optionalText("label"),
        .order = r.integer("order"),
        .createdAt = r.date("createdAt"),
    };
}

size_t qHash(const SocialLink& v, size_t seed)
{
    // A label of none contributes 0 and so leaves the hash unchanged.
    return hashFields(seed, v.id, v.portfolioId, v.platform, v.url, v.label, v.order, v.createdAt);
}

} // namespace kv::portfolio
