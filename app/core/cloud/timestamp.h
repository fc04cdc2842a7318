// A point in time as the document database stores it.
#pragma once

#include "kavisto/channels/value.h"

#include <QDateTime>

#include <cstdint>
#include <optional>

namespace kv::cloud {

struct Timestamp {
    int64_t seconds = 0;
    int32_t nanoseconds = 0; // 0 .. 999,999,999

    static Timestamp now();
    static Timestamp fromDateTime(const QDateTime& dateTime);
    static Timestamp fromMillisecondsSinceEpoch(int64_t ms);
    // The value's timestamp, or nothing when it is not one.
    static std::optional<Timestamp> fromValue(const Value& value);

    QDateTime toLocalDateTime() const;
    int64_t toMillisecondsSinceEpoch() const;
    Value toValue() const;

    auto operator<=>(const Timestamp&) const = default;
};

} // namespace kv::cloud
