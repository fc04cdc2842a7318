// The "distributions" document: the map form of a DistributionEntity. One document per
// project, found by a query on "projectId"; its id equals its "id" field.
#pragma once

#include "features/distribution/domain/entities/distribution_entity.h"

#include <string>

namespace kv::distribution {

class DistributionModel : public DistributionEntity {
public:
    DistributionModel() = default;
    explicit DistributionModel(DistributionEntity entity) : DistributionEntity(std::move(entity)) {}

    // Strict: a missing required key or a value of another kind throws std::invalid_argument
    // with the error of the first key that failed; nothing is defaulted. Keys not listed are
    // ignored.
    static DistributionModel fromMap(const ValueMap& map);
    // The eleven keys in stored order; dates as ISO-8601 text, none as null.
    ValueMap toMap() const;
    std::string toJson() const;

    DistributionModel copyWith(const Replacements& r) const;

    // The one date reader of the distribution's records: a stored timestamp or ISO-8601 text,
    // as local time. Null throws "Timestamp cannot be null"; any other kind "Invalid timestamp
    // type: " and the kind's name ("int", "double", ...).
    static core::DateTime parseTimestamp(const Value& value);
};

} // namespace kv::distribution
