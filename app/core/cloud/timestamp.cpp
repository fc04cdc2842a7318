#include "core/cloud/timestamp.h"

#include "kavisto/channels/cloud_types.h"

namespace kv::cloud {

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
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    return {seconds, int32_t(rest * 1'000'000)};
}

Timestamp Timestamp::fromDateTime(const QDateTime& dateTime)
{
    return fromMillisecondsSinceEpoch(dateTime.toMSecsSinceEpoch());
}

std::optional<Timestamp> Timestamp::fromValue(const Value& value)
{
    if (!cloud_wire::isExtension(value, cloud_wire::kTimestamp))
        return std::nullopt;
    const ValueList& fields = *value.toExtension().fields;
    if (fields.size() != 2 || !fields[0].isInt() || !fields[1].isInt())
        return std::nullopt;
    const int64_t nanos = fields[1].toInt();
    if (nanos < 0 || nanos > 999'999'999)
        return std::nullopt;
    return Timestamp{fields[0].toInt(), int32_t(nanos)};
}

int64_t Timestamp::toMillisecondsSinceEpoch() const
{
    return seconds * 1000 + nanoseconds / 1'000'000;
}

QDateTime Timestamp::toLocalDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(toMillisecondsSinceEpoch()).toLocalTime();
}

Value Timestamp::toValue() const
{
    return cloud_wire::makeTimestamp(seconds, nanoseconds);
}

} // namespace kv::cloud
