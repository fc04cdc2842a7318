/*
 * Converts points in time between the system clock, sortable UTC text and wire values. A time is
 * held as whole seconds since 1970 plus nanoseconds that count forward from that second. Text that
 * cannot be parsed or lies outside the span gives nullopt, whereas a well-formed wire timestamp
 * outside the span throws.
 */
#include "store_timestamp.h"

#include "store_error.h"

#include "kavisto/channels/cloud_types.h"

#include <chrono>
#include <cstdio>

namespace kv::document_store {

using namespace std::chrono;

StoreTimestamp StoreTimestamp::now()
{
    const int64_t ns = duration_cast<std::chrono::nanoseconds>(system_clock::now().time_since_epoch()).count();
    return {ns / 1'000'000'000, int32_t(ns % 1'000'000'000)};
}

std::string StoreTimestamp::toText() const
{
    // Rounds down, not towards zero, so times before 1970 fall on the right day: second -1 becomes
    // 1969-12-31 at 23:59:59.
    const sys_days day = floor<std::chrono::days>(sys_seconds(std::chrono::seconds(seconds)));
    const year_month_day ymd(day);
    const hh_mm_ss<std::chrono::seconds> time(sys_seconds(std::chrono::seconds(seconds)) - day);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()));
    // Always nine fraction digits, so the texts sort in time order.
    std::string text(buffer);
    std::snprintf(buffer, sizeof buffer, ".%09d", nanoseconds);
    // Goes in before the final Z: "12:00:05Z" with 7 nanoseconds ends as "12:00:05.000000007Z".
    text.insert(text.size() - 1, buffer);
    return text;
}

namespace {

// Reads exactly `count` digits and leaves pos behind them. On failure pos and out are left
// partway, so the caller has to give up.
bool readDigits(std::string_view text, size_t& pos, size_t count, int& out)
{
    out = 0;
    for (size_t i = 0; i < count; ++i, ++pos) {
        if (pos >= text.size() || text[pos] < '0' || text[pos] > '9')
            return false;
        out = out * 10 + (text[pos] - '0');
    }
    return true;
}

// A lower-case t passes for T; other characters must match exactly.
bool expect(std::string_view text, size_t& pos, char c)
{
    if (pos >= text.size() || (text[pos] != c && !(c == 'T' && text[pos] == 't')))
        return false;
    ++pos;
    return true;
}

} // namespace

std::optional<StoreTimestamp> StoreTimestamp::parse(std::string_view text)
{
    size_t pos = 0;
    int y, mo, d, h, mi, s;
    if (!readDigits(text, pos, 4, y) || !expect(text, pos, '-') || !readDigits(text, pos, 2, mo)
        || !expect(text, pos, '-') || !readDigits(text, pos, 2, d) || !expect(text, pos, 'T')
        || !readDigits(text, pos, 2, h) || !expect(text, pos, ':') || !readDigits(text, pos, 2, mi)
        || !expect(text, pos, ':') || !readDigits(text, pos, 2, s))
        return std::nullopt;
    int32_t nanos = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        int digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Digits after the ninth are read but dropped, so the fraction is cut off and not
            // rounded. A shorter one is padded below: ".5" gives 5, then 500000000.
            if (digits < 9) {
                nanos = nanos * 10 + (text[pos] - '0');
                ++digits;
            }
            ++pos;
        }
        if (digits == 0)
            return std::nullopt;
        for (; digits < 9; ++digits)
            nanos *= 10;
    }
    int offsetSeconds = 0;
    if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        // The offset says how far local time is ahead of UTC, so it is subtracted later:
        // 12:00:00+02:00 is 10:00:00 UTC.
        const int sign = text[pos] == '+' ? 1 : -1;
        ++pos;
        int oh, om;
        if (!readDigits(text, pos, 2, oh) || !expect(text, pos, ':') || !readDigits(text, pos, 2, om))
            return std::nullopt;
        offsetSeconds = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    const year_month_day ymd{std::chrono::year(y), std::chrono::month(unsigned(mo)), std::chrono::day(unsigned(d))};
    // Text left after the zone is refused, as are dates that do not exist, such as February 30. A
    // leap second of 60 is accepted and counts as the first second of the next minute: 23:59:60
    // becomes 00:00:00 of the following day.
    if (pos != text.size() || !ymd.ok() || h > 23 || mi > 59 || s > 60)
        return std::nullopt;
    const int64_t secs = sys_days(ymd).time_since_epoch().count() * 86400LL + h * 3600 + mi * 60 + s - offsetSeconds;
    // Checked after the offset is applied, since the offset can move a time across the edge of the
    // span.
    if (!cloud_wire::timestampInSpan(secs, nanos))
        return std::nullopt;
    return StoreTimestamp{secs, nanos};
}

std::optional<StoreTimestamp> StoreTimestamp::fromValue(const Value& value)
{
    if (!cloud_wire::isExtension(value, cloud_wire::kTimestamp))
        return std::nullopt;
    const ValueList& f = *value.toExtension().fields;
    // The nanoseconds are checked as a 64-bit number, which makes the narrowing to 32 bits below
    // lossless.
    if (f.size() != 2 || !f[0].isInt() || !f[1].isInt() || f[1].toInt() < 0 || f[1].toInt() > 999'999'999)
        return std::nullopt;
    // Unlike a value of the wrong shape, this is a real timestamp, so the caller gets an error
    // naming the span and not a nullopt.
    if (!cloud_wire::timestampInSpan(f[0].toInt(), f[1].toInt()))
        throwInvalid(QStringLiteral("Timestamp %1 s %2 ns lies outside %3")
                         .arg(f[0].toInt())
                         .arg(f[1].toInt())
                         .arg(QLatin1String(cloud_wire::kTimestampSpan)));
    return StoreTimestamp{f[0].toInt(), int32_t(f[1].toInt())};
}

Value StoreTimestamp::toValue() const { return cloud_wire::makeTimestamp(seconds, nanoseconds); }

} // namespace kv::document_store
