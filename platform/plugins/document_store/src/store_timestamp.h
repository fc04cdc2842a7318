// Commit times and their RFC 3339 text form ("2024-05-01T10:20:30.123456789Z", always UTC),
// within the span of cloud_wire::timestampInSpan.
#pragma once

#include "kavisto/channels/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::document_store {

struct StoreTimestamp {
    int64_t seconds = 0;
    int32_t nanoseconds = 0;

    static StoreTimestamp now();
    // Accepts 0 to 9 fraction digits and "Z" or a "+hh:mm" offset; nothing for a time outside the span.
    static std::optional<StoreTimestamp> parse(std::string_view text);
    // Nothing when the value is not a timestamp; throws StoreError("invalid-argument") for one
    // outside the span.
    static std::optional<StoreTimestamp> fromValue(const Value& value);

    std::string toText() const;
    Value toValue() const;
    auto operator<=>(const StoreTimestamp&) const = default;
};

} // namespace kv::document_store
