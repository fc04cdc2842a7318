// A point in time with microsecond precision, always shown in local time.
// QDateTime stops at milliseconds, but stored project dates keep microseconds.
#pragma once

#include <QDateTime>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace kv::core {

class DateTime {
public:
    DateTime() = default;

    static DateTime now();
    static DateTime fromMicrosecondsSinceEpoch(int64_t micros) { return DateTime(micros); }
    static DateTime fromMillisecondsSinceEpoch(int64_t millis) { return DateTime(millis * 1000); }
    static DateTime fromQDateTime(const QDateTime& dateTime);
    // A stored timestamp (seconds and nanoseconds since the epoch).
    static DateTime fromTimestamp(int64_t seconds, int64_t nanoseconds);

    // ISO-8601: a date, optionally followed by "T" or a blank and a time with seconds optional,
    // 0 to 6 fraction digits and an optional "Z" or offset. Without a zone the text is local
    // time; a date alone is local midnight.
    static std::optional<DateTime> parseIso(const QString& text);

    int64_t microsecondsSinceEpoch() const { return m_micros; }
    // Rounded down, also before the epoch.
    int64_t millisecondsSinceEpoch() const;
    QDateTime toLocalQDateTime() const;

    // "YYYY-MM-DDTHH:MM:SS.mmm", then three microsecond digits only when they are not zero.
    // Years outside 0 to 9999 have a sign and six digits ("-000001", "+010000").
    QString toIsoString() const;
    // The same with a blank in place of the "T".
    QString toString() const;

    auto operator<=>(const DateTime&) const = default;

private:
    explicit DateTime(int64_t micros) : m_micros(micros) {}
    QString format(QChar separator) const;

    int64_t m_micros = 0;
};

size_t qHash(const DateTime& dateTime, size_t seed = 0);

} // namespace kv::core
