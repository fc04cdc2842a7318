// A portfolio's contact details.
#pragma once

#include "kavisto/channels/value.h"

#include <QString>

#include <optional>

namespace kv::portfolio {

struct ContactInfo {
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> website;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> state;
    std::optional<QString> country;
    std::optional<QString> postalCode;

    bool operator==(const ContactInfo&) const = default;
    QString toString() const;

    // The stored map: every key, none as null.
    ValueMap toMap() const;
    // Throws std::invalid_argument when a present value is not text.
    static ContactInfo fromMap(const ValueMap& map);
};

size_t qHash(const ContactInfo& value, size_t seed = 0);

} // namespace kv::portfolio
