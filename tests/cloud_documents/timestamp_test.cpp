#include "core/cloud/timestamp.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::cloud;

namespace kv::test {
namespace {

TEST(Timestamp, MillisecondsConvertBothWays)
{
    const std::vector<std::tuple<int64_t, Timestamp>> cases = {
        {0, {0, 0}},
        {1'700'000'000'123, {1'700'000'000, 123'000'000}},
        {-1, {-1, 999'000'000}}, // before the epoch the nanoseconds stay positive
        {-1000, {-1, 0}},
    };
    for (const auto& [ms, ts] : cases) {
        EXPECT_EQ(Timestamp::fromMillisecondsSinceEpoch(ms), ts) << ms;
        EXPECT_EQ(ts.toMillisecondsSinceEpoch(), ms) << ms;
    }
}

TEST(Timestamp, DateTimesKeepTheirInstantAndReadAsLocalTime)
{
    const QDateTime utc(QDate(2024, 5, 1), QTime(10, 20, 30, 456), QTimeZone::utc());
    const Timestamp ts = Timestamp::fromDateTime(utc);
    EXPECT_EQ(ts, (Timestamp{utc.toSecsSinceEpoch(), 456'000'000}));
    EXPECT_EQ(ts.toLocalDateTime(), utc);
    EXPECT_EQ(ts.toLocalDateTime().timeSpec(), Qt::LocalTime);
}

TEST(Timestamp, OnlyWellFormedValuesAreTimestamps)
{
    EXPECT_EQ(Timestamp::fromValue(Timestamp{5, 6}.toValue()), (Timestamp{5, 6}));
    EXPECT_FALSE(Timestamp::fromValue(Value(5)).has_value());
    EXPECT_FALSE(Timestamp::fromValue(Value::extension(128, {Value(1), Value(1'000'000'000)})).has_value());
    EXPECT_FALSE(Timestamp::fromValue(Value::extension(129, {})).has_value());
}

} // namespace
} // namespace kv::test
