// A point in time as the document database stores it: from 0001-01-01T00:00:00Z to
// 9999-12-31T23:59:59.999999Z. Nothing outside that span can be made, so no conversion wraps.
#pragma once

#include "kavisto/channels/value.h"

#include <QDateTime>

#include <cstdint>
#include <optional>

namespace kv::cloud {

class Timestamp {
public:
    // 1970-01-01T00:00:00Z.
    Timestamp() = default;
    // Throws FirestoreException("invalid-argument") outside the span, or for nanoseconds outside
    // 0 .. 999,999,999.
    Timestamp(int64_t secondsSinceEpoch, int32_t nanosecondsOfSecond);

    static Timestamp now();
    // Throw like the constructor; an invalid date-time is refused too.
    static Timestamp fromDateTime(const QDateTime& dateTime);
    static Timestamp fromMillisecondsSinceEpoch(int64_t ms);
    // The value's timestamp, or nothing when it is not one (or lies outside the span).
    static std::optional<Timestamp> fromValue(const Value& value);

    int64_t seconds() const { return m_seconds; }
    int32_t nanoseconds() const { return m_nanoseconds; } // 0 .. 999,999,999

    QDateTime toLocalDateTime() const;
    int64_t toMillisecondsSinceEpoch() const;
    Value toValue() const;

    auto operator<=>(const Timestamp&) const = default;

private:
    int64_t m_seconds = 0;
    int32_t m_nanoseconds = 0;
};

} // namespace kv::cloud
