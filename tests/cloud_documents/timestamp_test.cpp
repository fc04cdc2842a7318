/*
 * Checks the limits and conversions of timestamps, first on the type alone and then through the
 * store. A time is whole seconds since 1970 plus nanoseconds that are never negative, and it must
 * fall in the years 1 to 9999. The Timestamp constructor throws for anything else, so the tests
 * that need a bad time further in build it as a raw value with makeTimestamp. The store must
 * refuse such values itself, in writes and in query filters alike.
 */
#include "cloud_fixture.h"
#include "stored_row.h"

#include "core/cloud/timestamp.h"
#include "kavisto/channels/cloud_types.h"
#include "kavisto/channels/error_codes.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace kv;
using namespace kv::cloud;

namespace kv::test {
namespace {

constexpr int64_t kEarliest = cloud_wire::kEarliestTimestampSeconds; // 0001-01-01T00:00:00Z
// The limit is a whole second, and most of that second still counts: 999'999'000 nanoseconds is
// accepted below, 999'999'001 is refused.
constexpr int64_t kLatest = cloud_wire::kLatestTimestampSeconds;     // 9999-12-31T23:59:59Z

TEST(Timestamp, MillisecondsConvertBothWays)
{
    // Milliseconds are split by rounding down, not towards zero. For -1 that gives second -1 plus
    // 999 ms, while plain integer division would give second 0 and a remainder of -1.
    const std::vector<std::tuple<int64_t, Timestamp>> cases = {
        {0, {0, 0}},
        {1'700'000'000'123, {1'700'000'000, 123'000'000}},
        {-1, {-1, 999'000'000}}, // before the epoch the nanoseconds stay positive
        {-1000, {-1, 0}},
        {kEarliest * 1000, {kEarliest, 0}},
        {kLatest * 1000 + 999, {kLatest, 999'000'000}},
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
    // toSecsSinceEpoch drops the 456 ms, which must come back as nanoseconds.
    EXPECT_EQ(ts, (Timestamp{utc.toSecsSinceEpoch(), 456'000'000}));
    // QDateTime compares instants, so this holds in any local time zone. The next check is the one
    // that sees the local time.
    EXPECT_EQ(ts.toLocalDateTime(), utc);
    EXPECT_EQ(ts.toLocalDateTime().timeSpec(), Qt::LocalTime);
}

TEST(Timestamp, OnlyWellFormedValuesAreTimestamps)
{
    EXPECT_EQ(Timestamp::fromValue(Timestamp{5, 6}.toValue()), (Timestamp{5, 6}));
    EXPECT_FALSE(Timestamp::fromValue(Value(5)).has_value());
    // Nanoseconds end at 999'999'999, so a full second of them is malformed even though the
    // seconds are in range.
    EXPECT_FALSE(Timestamp::fromValue(Value::extension(128, {Value(1), Value(1'000'000'000)})).has_value());
    EXPECT_FALSE(Timestamp::fromValue(Value::extension(129, {})).has_value());
    // makeTimestamp builds these values without complaint, so fromValue has to check the span
    // itself.
    EXPECT_FALSE(Timestamp::fromValue(cloud_wire::makeTimestamp(kLatest + 1, 0)).has_value());
    EXPECT_FALSE(Timestamp::fromValue(cloud_wire::makeTimestamp(kEarliest - 1, 0)).has_value());
}

TEST(Timestamp, NoneOutsideYears1To9999CanBeMade)
{
    const QTime midnight(0, 0);
    // Each case is a function, so that it throws inside the try below and not while this list is
    // being built. The shift by 40 gives about 1.1 million million seconds, some 34,800 years
    // after 1970. QDate has no year 0, so its year -1 is the one just before year 1.
    const std::vector<std::pair<const char*, std::function<Timestamp()>>> refused = {
        {"a second past 9999", [] { return Timestamp(kLatest + 1, 0); }},
        {"past the last microsecond", [] { return Timestamp(kLatest, 999'999'001); }},
        {"a second before year 1", [] { return Timestamp(kEarliest - 1, 999'999'999); }},
        {"past year 32767", [] { return Timestamp(int64_t(1) << 40, 0); }},
        {"negative nanoseconds", [] { return Timestamp(0, -1); }},
        {"a whole second of nanoseconds", [] { return Timestamp(0, 1'000'000'000); }},
        {"largest milliseconds", [] { return Timestamp::fromMillisecondsSinceEpoch(std::numeric_limits<int64_t>::max()); }},
        {"smallest milliseconds", [] { return Timestamp::fromMillisecondsSinceEpoch(std::numeric_limits<int64_t>::min()); }},
        {"year 10000", [&] { return Timestamp::fromDateTime(QDateTime(QDate(10000, 1, 1), midnight, QTimeZone::utc())); }},
        {"1 BC", [&] { return Timestamp::fromDateTime(QDateTime(QDate(-1, 12, 31), QTime(23, 59), QTimeZone::utc())); }},
        {"invalid date-time", [] { return Timestamp::fromDateTime(QDateTime()); }},
    };
    for (const auto& [name, make] : refused) {
        try {
            const Timestamp made = make();
            // Reached only when nothing was thrown. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << name << " made " << made.seconds() << " s";
        } catch (const FirestoreException& e) {
            EXPECT_EQ(e.code(), error_code::invalidArgument) << name;
        }
    }
    // The outermost times that must still be accepted, to the second at the start and the
    // millisecond at the end.
    EXPECT_EQ(Timestamp::fromDateTime(QDateTime(QDate(1, 1, 1), midnight, QTimeZone::utc())), (Timestamp{kEarliest, 0}));
    EXPECT_EQ(Timestamp::fromDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc())),
              (Timestamp{kLatest, 999'000'000}));
}

using StoredTimestamps = CloudTest;

TEST_F(StoredTimestamps, TheWholeSpanIsStoredAndReadBackExactly)
{
    const DocumentReference ref = collection().doc(QStringLiteral("edges"));
    // The last value ends on a whole microsecond, the latest the store accepts.
    const Fields edges = makeFields({{"first", Timestamp(kEarliest, 0).toValue()},
                                     {"last", Timestamp(kLatest, 999'999'000).toValue()},
                                     {"inList", Value(ValueList{Timestamp(kLatest, 0).toValue()})}});
    await(ref.set(edges));
    EXPECT_EQ(await(ref.get()).data(), edges);
    const auto row = readStoredRow(ref.path());
    ASSERT_TRUE(row.has_value());
    // The year is padded to four digits and the fraction to nine, even when it is all zeros.
    EXPECT_EQ(row->data["first"]["timestampValue"], "0001-01-01T00:00:00.000000000Z");
    EXPECT_EQ(row->data["last"]["timestampValue"], "9999-12-31T23:59:59.999999000Z");
    EXPECT_EQ(await(collection().where(QStringLiteral("last"), Timestamp(kLatest, 999'999'000).toValue()).get()).size(), 1);
}

// Sent as raw values, as any caller of the channel could.
TEST_F(StoredTimestamps, StoreRefusesTimesOutsideTheSpanAndKeepsTheDocument)
{
    const DocumentReference ref = collection().doc(QStringLiteral("kept"));
    const Fields kept = makeFields({{"at", Timestamp(1'700'000'000, 0).toValue()}});
    // The document must exist first, so that the updates below fail because of the time and not
    // for want of a document.
    await(ref.set(kept));
    // Going through Timestamp would throw before anything reached the store. The two shifted
    // values land near the years 36800 and -32900, just outside what a 16-bit year can hold, so a
    // wrapped year could pass for a valid one.
    const std::vector<std::pair<const char*, Value>> outside = {
        {"year 10000", cloud_wire::makeTimestamp(kLatest + 1, 0)},
        {"past the last microsecond", cloud_wire::makeTimestamp(kLatest, 999'999'001)},
        {"year 0", cloud_wire::makeTimestamp(kEarliest - 1, 0)},
        {"past year 32767, would wrap", cloud_wire::makeTimestamp(int64_t(1) << 40, 0)},
        {"before year -32768, would wrap", cloud_wire::makeTimestamp(-(int64_t(1) << 40), 0)},
    };
    for (const auto& [name, value] : outside) {
        EXPECT_EQ(errorCode(ref.set(makeFields({{"at", value}}))), error_code::invalidArgument) << name;
        // The bad time sits in a list here and in a nested map in the create below, so checking
        // only top-level values would miss both.
        EXPECT_EQ(errorCode(ref.update(makeFields({{"deep.at", Value(ValueList{value})}}))), error_code::invalidArgument)
            << name;
        EXPECT_EQ(errorCode(collection().doc(QStringLiteral("new")).create(makeFields({{"m", Value(makeFields({{"at", value}}))}}))),
                  error_code::invalidArgument)
            << name;
        EXPECT_EQ(errorCode(collection().where(QStringLiteral("at"), value).get()), error_code::invalidArgument) << name;
    }
    EXPECT_EQ(await(ref.get()).data(), kept);
    // Only the kept document is there: none of the refused creates left a row behind.
    EXPECT_EQ(await(collection().get()).size(), 1);
}

} // namespace
} // namespace kv::test
