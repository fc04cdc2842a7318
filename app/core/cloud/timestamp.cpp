/*
 * Builds range-checked instants and converts them to and from date-times, milliseconds and channel
 * values. The factories end in the two-argument constructor, so its range check covers them as
 * well. Milliseconds are the common step for date-times in both directions, so finer digits don't
 * survive that route.
 */
#include "core/cloud/timestamp.h"

#include "core/cloud/cloud_exception.h"
#include "kavisto/channels/cloud_types.h"
#include "kavisto/channels/error_codes.h"

#include <chrono>

namespace kv::cloud {

namespace {

// Takes 64-bit nanoseconds so that fromValue can test a channel integer before narrowing it.
bool valid(int64_t seconds, int64_t nanoseconds)
{
    return nanoseconds >= 0 && nanoseconds <= 999'999'999 && cloud_wire::timestampInSpan(seconds, nanoseconds);
}

} // namespace

Timestamp::Timestamp(int64_t secondsSinceEpoch, int32_t nanosecondsOfSecond)
    : m_seconds(secondsSinceEpoch)
    , m_nanoseconds(nanosecondsOfSecond)
{
    if (!valid(m_seconds, m_nanoseconds))
        throw FirestoreException(error_code::invalidArgument,
                                 QStringLiteral("Timestamp %1 s %2 ns lies outside %3")
                                     .arg(m_seconds)
                                     .arg(m_nanoseconds)
                                     .arg(QLatin1String(cloud_wire::kTimestampSpan)));
}

Timestamp Timestamp::now()
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return {ns / 1'000'000'000, int32_t(ns % 1'000'000'000)};
}

Timestamp Timestamp::fromMillisecondsSinceEpoch(int64_t ms)
{
    int64_t seconds = ms / 1000;
    int64_t rest = ms % 1000;
    // Division truncates toward zero, so a negative remainder borrows one second: -1500 ms gives
    // -1 s and -500 ms, then -2 s and 500 ms, stored as 500,000,000 ns.
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    return {seconds, int32_t(rest * 1'000'000)};
}

Timestamp Timestamp::fromDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        throw FirestoreException(error_code::invalidArgument, QStringLiteral("An invalid date-time is no timestamp"));
    return fromMillisecondsSinceEpoch(dateTime.toMSecsSinceEpoch());
}

std::optional<Timestamp> Timestamp::fromValue(const Value& value)
{
    if (!cloud_wire::isExtension(value, cloud_wire::kTimestamp))
        return std::nullopt;
    const ValueList& fields = *value.toExtension().fields;
    // Checking the span here turns a bad value into nothing, where the constructor would throw; it
    // also keeps the cast below from cutting off high bits.
    if (fields.size() != 2 || !fields[0].isInt() || !fields[1].isInt() || !valid(fields[0].toInt(), fields[1].toInt()))
        return std::nullopt;
    return Timestamp{fields[0].toInt(), int32_t(fields[1].toInt())};
}

int64_t Timestamp::toMillisecondsSinceEpoch() const
{
    // Nanoseconds are never negative, so dropping the part below a millisecond moves to the
    // earlier instant, before 1970 too: -2 s with 500,000,000 ns gives -1500.
    return m_seconds * 1000 + m_nanoseconds / 1'000'000;
}

QDateTime Timestamp::toLocalDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(toMillisecondsSinceEpoch()).toLocalTime();
}

Value Timestamp::toValue() const
{
    return cloud_wire::makeTimestamp(m_seconds, m_nanoseconds);
}

} // namespace kv::cloud
