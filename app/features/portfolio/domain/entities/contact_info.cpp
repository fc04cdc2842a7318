/*
 * Converts contact details to readable text, to the stored map and back, and hashes them. toMap
 * and fromMap have to spell the eight keys alike, or a stored value is not found again on reading.
 */
#include "features/portfolio/domain/entities/contact_info.h"

#include "features/portfolio/domain/entities/stored_map_reader.h"
#include "features/portfolio/domain/entities/stored_map_writer.h"
#include "features/portfolio/domain/entities/value_parts.h"

namespace kv::portfolio {

QString ContactInfo::toString() const
{
    return ValueText("ContactInfo")
        .field("email", email)
        .field("phone", phone)
        .field("website", website)
        .field("address", address)
        .field("city", city)
        .field("state", state)
        .field("country", country)
        .field("postalCode", postalCode)
        .text();
}

ValueMap ContactInfo::toMap() const
{
    // The 8 is the number of keys put below; keep the two in step.
    return StoredMapWriter(8)
        .put("email", email)
        .put("phone", phone)
        .put("website", website)
        .put("address", address)
        .put("city", city)
        .put("state", state)
        .put("country", country)
        .put("postalCode", postalCode)
        .take();
}

ContactInfo ContactInfo::fromMap(const ValueMap& map)
{
    const StoredMapReader r(map, "contact info");
    // A field left out here would still be valid C++ and stay none, so a new member needs a line
    // here as well as in toMap.
    return ContactInfo{
        .email = r.optionalText("email"),
        .phone = r.optionalText("phone"),
        .website = r.optionalText("website"),
        .address = r.optionalText("address"),
        .city = r.optionalText("city"),
        .state = r.optionalText("state"),
        .country = r.optionalText("country"),
        .postalCode = r.optionalText("postalCode"),
    };
}

size_t qHash(const ContactInfo& v, size_t seed)
{
    // The same eight fields that == compares, so that equal details hash alike.
    return hashFields(seed, v.email, v.phone, v.website, v.address, v.city, v.state, v.country, v.postalCode);
}

} // namespace kv::portfolio
