/*
 * Pins the stored and printed forms of the user, project and access records, and the behaviour of
 * the password and date-time helpers. Records go out through toMap() or toJson(), and users and
 * projects are read back and compared with the original. Reading a record refuses wrong types with
 * std::invalid_argument, whereas DateTime::parseIso() answers an empty optional for text it does
 * not take. One date test changes the TZ variable of the whole process and puts it back at its
 * end, since local times elsewhere depend on it.
 */
#include "core/models/project_model.h"
#include "core/models/user_access_model.h"
#include "core/models/user_model.h"
#include "core/security/password_hasher.h"
#include "core/utils/date_time.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace kv {
namespace {

using core::UserFields;
using core::UserModel;
using core::DateTime;
using core::PasswordHasher;

// profileUrl and websiteUrl are left out, so the round trips cover absent fields as well as filled
// ones.
UserModel sampleUser()
{
    return UserModel(UserFields{
        .id = QStringLiteral("1714572202123"),
        .displayName = QStringLiteral("Ana"),
        .profileUrl = std::nullopt,
        .emailAddress = QStringLiteral("ana@studio.com"),
        .password = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0$aGFzaA"),
        .mobileNumber = QStringLiteral("0123456789"),
        .userType = QStringLiteral("Studio"),
        .studioName = QStringLiteral("North"),
        .websiteUrl = std::nullopt,
        .referralSource = QStringLiteral("Other"),
    });
}

// Keeps the order of the map's entries, so comparing the result with a list checks order as well
// as presence.
QStringList keysOf(const ValueMap& map)
{
    QStringList keys;
    for (const auto& [k, v] : map)
        keys << k.toString();
    return keys;
}

TEST(UserRecord, DocumentMapHasEveryKeyInOrderWithNullsAndReadsBack)
{
    const UserModel user = sampleUser();
    const ValueMap map = user.toMap();
    EXPECT_EQ(keysOf(map), (QStringList{"id", "displayName", "profileUrl", "emailAddress", "password", "mobileNumber",
                                        "userType", "studioName", "websiteUrl", "referralSource"}));
    // Absent fields stay in the map as nulls instead of being dropped: entry 2 is profileUrl and
    // entry 8 websiteUrl in the order just checked.
    EXPECT_TRUE(map[2].second.isNull());
    EXPECT_TRUE(map[8].second.isNull());
    EXPECT_EQ(UserModel::fromMap(map), user);
    // Equal records must hash alike, or a QHash or QSet would not find the copy.
    EXPECT_EQ(qHash(UserModel::fromMap(map)), qHash(user));
}

TEST(UserRecord, StoredJsonDropsPasswordKeepsOrderAndReadsBackWithEmptyPassword)
{
    const UserModel user = sampleUser();
    const std::string text = user.toJson();
    // ordered_json keeps the keys as the text has them; plain nlohmann::json would sort them and
    // hide a change of order.
    const auto json = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [k, v] : json.items())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "displayName", "profileUrl", "emailAddress", "mobileNumber",
                                              "userType", "studioName", "websiteUrl", "referralSource"}));
    EXPECT_TRUE(json["websiteUrl"].is_null());

    const UserModel back = UserModel::fromJson(text);
    EXPECT_EQ(back.password(), QString());
    // The password is the one field that does not survive, so the original is compared with its
    // password emptied.
    EXPECT_EQ(back, user.withPassword(QString()));
}

TEST(UserRecord, ReadingIsStrictAboutTypesAndLenientAboutMissingKeys)
{
    // Missing keys: required ones read empty, optional ones absent; the id comes from the map.
    const UserModel partial = UserModel::fromMap({{Value("displayName"), Value("Bo")}});
    EXPECT_EQ(partial.id(), QString());
    EXPECT_EQ(partial.password(), QString());
    EXPECT_FALSE(partial.mobileNumber().has_value());

    struct Case {
        const char* key;
        Value value;
    };
    // Each map holds a single entry. Missing keys alone do not throw, as shown above, so the
    // exception comes from the value's type: the number 123 is not turned into text for
    // mobileNumber.
    for (const Case& c : {Case{"mobileNumber", Value(int64_t(123))}, Case{"id", Value(true)},
                          Case{"websiteUrl", Value(1.5)}}) {
        SCOPED_TRACE(c.key);
        EXPECT_THROW(UserModel::fromMap({{Value(c.key), c.value}}), std::invalid_argument);
    }
    // In order: no JSON at all, an array and a string where an object is needed, and an object
    // whose id is a number. The parse error of nlohmann is no std::invalid_argument, so it must
    // not come through as it is.
    for (const char* bad : {"not json", "[1,2]", "\"text\"", "{\"id\": 5}"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(UserModel::fromJson(bad), std::invalid_argument);
    }
}

TEST(UserRecord, TextFormListsFieldsAndMasksPassword)
{
    const QString text = sampleUser().toString();
    // The order differs from that of the map: emailAddress stands before profileUrl here.
    EXPECT_EQ(text, QStringLiteral("UserModel(id: 1714572202123, displayName: Ana, emailAddress: ana@studio.com, "
                                   "profileUrl: null, password: ***, mobileNumber: 0123456789, userType: Studio, "
                                   "studioName: North, websiteUrl: null, referralSource: Other)"));
}

TEST(PasswordHasherTest, SaltedArgon2idTextsVerifyAndClearTextIsNotHashed)
{
    const QString first = PasswordHasher::hash(QStringLiteral("pässword"));
    const QString second = PasswordHasher::hash(QStringLiteral("pässword"));
    EXPECT_TRUE(first.startsWith(QStringLiteral("$argon2id$")));
    // The same password gives two texts because each hash has its own salt. The salt is part of
    // the text, so verify() can still accept both.
    EXPECT_NE(first, second);
    EXPECT_TRUE(PasswordHasher::verify(QStringLiteral("pässword"), first));
    EXPECT_TRUE(PasswordHasher::verify(QStringLiteral("pässword"), second));
    // The two words differ only in ä and a, which must not be treated as the same letter.
    EXPECT_FALSE(PasswordHasher::verify(QStringLiteral("password"), first));
    EXPECT_TRUE(PasswordHasher::isHashed(first));
    // Includes texts that only look like hashes: the bare prefix, and a prefix with a malformed
    // rest. verify() gets the same text as password and as stored value, so a fallback to plain
    // comparison would show up as true.
    for (const QString& clear : {QStringLiteral("pässword"), QStringLiteral("$argon2id$"), QString(),
                                 QStringLiteral("$argon2id$v=19$not-a-hash")}) {
        SCOPED_TRACE(clear.toStdString());
        EXPECT_FALSE(PasswordHasher::isHashed(clear));
        EXPECT_FALSE(PasswordHasher::verify(clear, clear));
    }
    // Clear text has a comparison of its own, which is exact: another case or a missing last
    // character is no match.
    EXPECT_TRUE(PasswordHasher::matchesClearText(QStringLiteral("legacy1"), QStringLiteral("legacy1")));
    EXPECT_FALSE(PasswordHasher::matchesClearText(QStringLiteral("legacy1"), QStringLiteral("Legacy1")));
    EXPECT_FALSE(PasswordHasher::matchesClearText(QStringLiteral("legacy1"), QStringLiteral("legacy")));
}

TEST(DateTimeTest, IsoTextKeepsMicrosecondsOnlyWhenPresentAndReadsZonesAsTheSameInstant)
{
    const auto local = QDateTime(QDate(2024, 5, 1), QTime(14, 3, 22, 123), Qt::LocalTime);
    const DateTime millis = DateTime::fromQDateTime(local);
    // 456 microseconds on top of whole milliseconds turn .123 into .123456; without them only
    // three digits are written.
    const DateTime micros = DateTime::fromMicrosecondsSinceEpoch(millis.microsecondsSinceEpoch() + 456);
    EXPECT_EQ(millis.toIsoString(), QStringLiteral("2024-05-01T14:03:22.123"));
    EXPECT_EQ(micros.toIsoString(), QStringLiteral("2024-05-01T14:03:22.123456"));
    // toString() differs from the ISO text only in the blank that replaces the T.
    EXPECT_EQ(micros.toString(), QStringLiteral("2024-05-01 14:03:22.123456"));
    EXPECT_EQ(DateTime::parseIso(micros.toIsoString()), micros);

    // This is 14:03:22.123 UTC. An offset is subtracted to get there: 16:03 at +02:00 and 12:03 at
    // -0200 are both 14:03 UTC.
    const DateTime utc = DateTime::fromMillisecondsSinceEpoch(1714572202123);
    for (const char* text : {"2024-05-01T14:03:22.123Z", "2024-05-01 14:03:22.123Z", "2024-05-01T16:03:22.123+02:00",
                             "2024-05-01T12:03:22.123-0200"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DateTime::parseIso(QString::fromLatin1(text)), utc);
    }
    EXPECT_EQ(DateTime::parseIso(QStringLiteral("2024-05-01T14:03:22Z")), DateTime::fromMillisecondsSinceEpoch(1714572202000));
    // Among the refused texts are a T with no time after it, month 13, a seventh digit in the
    // fraction, and a zone on a date without a time.
    for (const char* bad : {"", "2024-05-01T", "2024-13-01", "2024-13-01T00:00:00", "yesterday",
                            "2024-05-01T14:03:22.1234567", "2024-05-01Z"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DateTime::parseIso(QString::fromLatin1(bad)).has_value());
    }
    // A date alone is local midnight.
    EXPECT_EQ(DateTime::parseIso(QStringLiteral("2024-05-01")),
              DateTime::fromQDateTime(QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime)));
    // A stored timestamp: seconds and nanoseconds, truncated to microseconds.
    EXPECT_EQ(DateTime::fromTimestamp(1714572202, 123456789).microsecondsSinceEpoch(), 1714572202123456);
}

TEST(DateTimeTest, IsoReadingTakesExactlyTheDocumentedForms)
{
    // Builds the expected value for texts without a zone, which are read as local time.
    const auto local = [](int hour, int minute, int second, int ms) {
        return DateTime::fromQDateTime(QDateTime(QDate(2024, 5, 1), QTime(hour, minute, second, ms), Qt::LocalTime));
    };
    const DateTime utc = DateTime::fromMillisecondsSinceEpoch(1714572202000); // 2024-05-01T14:03:22Z
    // In the accepted forms seconds may be missing, a comma may replace the point, and a short
    // fraction fills up from the left, so ",5" is 500 ms. Offsets may leave out the colon or the
    // minutes: 16:33:22+0230 is 14:03:22 UTC. The refused ones are near misses, such as a fraction
    // without seconds, an offset of 24 hours or 60 minutes, second 60, or 30 February.
    const struct {
        const char* text;
        std::optional<DateTime> read;
    } cases[] = {
        {"2024-05-01T14:03", local(14, 3, 0, 0)},
        {"2024-05-01 14:03:22", local(14, 3, 22, 0)},
        {"2024-05-01T14:03:22,5", local(14, 3, 22, 500)},
        {"  2024-05-01T14:03:22Z \n", utc},
        {"2024-05-01T14:03:22 Z", utc},
        {"2024-05-01T14:03:22z", utc},
        {"2024-05-01T16:03:22+02", utc},
        {"2024-05-01T16:33:22+0230", utc},
        {"2024-05-01T14:03:22.", std::nullopt},
        {"2024-05-01T14:03.5", std::nullopt},
        {"2024-05-01T14:03:22-", std::nullopt},
        {"2024-05-01T14:03:22+02:", std::nullopt},
        {"2024-05-01T14:03:22+0", std::nullopt},
        {"2024-05-01T14:03:22+02:00:00", std::nullopt},
        {"2024-05-01T14:03:22+24:00", std::nullopt},
        {"2024-05-01T14:03:22+02:60", std::nullopt},
        {"2024-05-01T14:03:22Zx", std::nullopt},
        {"2024-05-01t14:03:22", std::nullopt},
        {"2024-05-01T24:00:00", std::nullopt},
        {"2024-05-01T14:60", std::nullopt},
        {"2024-05-01T14:03:60", std::nullopt},
        {"2024-05-011", std::nullopt},
        {"2024-5-01", std::nullopt},
        {"024-05-01", std::nullopt},
        {"1234567-05-01", std::nullopt},
        {"2024-02-30", std::nullopt},
        {"+-2024-05-01", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateTime::parseIso(QString::fromUtf8(c.text)), c.read);
    }
    // Digits of other scripts are no digits here.
    EXPECT_FALSE(DateTime::parseIso(QStringLiteral("\u0662\u0660\u0662\u0664-05-01")).has_value());
}

TEST(DateTimeTest, LocalTimesReadLikeTheSystemConvertsThemAcrossZoneChanges)
{
    // Every second around the spring and autumn changes of a zone with summer time, read in
    // order and out of order, as the system's own conversion of the same wall-clock time.
    const QByteArray previous = qgetenv("TZ");
    // An unset TZ and an empty one both leave previous empty, so this flag is needed to restore
    // the right state.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    for (const char* zone : {"Europe/Lisbon", "Australia/Lord_Howe", "UTC"}) {
        // Setting the variable is not enough; tzset() makes the C library take up the new zone.
        qputenv("TZ", zone);
        ::tzset();
        // Lisbon changes its clocks on the first two days, by an hour, and Lord Howe on the last
        // two, by half an hour. Each zone runs through all four, so days without a change are
        // covered as well.
        for (const QDate day : {QDate(2024, 3, 31), QDate(2024, 10, 27), QDate(2024, 4, 7), QDate(2024, 10, 6)}) {
            std::vector<QTime> times;
            // Steps of 7 seconds give 515 times an hour, 2060 for the four hours.
            for (int hour = 0; hour < 4; ++hour)
                for (int second = 0; second < 3600; second += 7)
                    times.push_back(QTime(hour, second / 60, second % 60));
            std::vector<QTime> shuffled = times;
            // The first half runs forward from 00:00:00 to 01:59:58, then the second backward from
            // 03:59:58 to 02:00:00. An offset remembered from the previous reading would give a
            // wrong answer after the jump or on the way back over a change.
            std::reverse(shuffled.begin() + qsizetype(shuffled.size() / 2), shuffled.end());
            for (const QTime& time : shuffled) {
                const QDateTime expected(day, time, Qt::LocalTime);
                const std::optional<DateTime> read =
                    DateTime::parseIso(QStringLiteral("%1T%2.250").arg(day.toString(Qt::ISODate), time.toString(Qt::ISODate)));
                // A time skipped in spring has no instant of its own; whether it counts as valid
                // is left to QDateTime, and the reader must agree.
                ASSERT_EQ(read.has_value(), expected.isValid()) << zone << " " << time.toString().toStdString();
                // The text carries .250, hence the 250 ms on top of the expected time.
                if (read)
                    ASSERT_EQ(read->millisecondsSinceEpoch(), expected.toMSecsSinceEpoch() + 250)
                        << zone << " " << day.toString().toStdString() << " " << time.toString().toStdString();
            }
        }
    }
    // An unset variable is removed again and not set to empty, because an empty TZ means UTC to
    // the C library.
    if (hadZone)
        qputenv("TZ", previous);
    else
        qunsetenv("TZ");
    ::tzset();
}

TEST(DateTimeTest, YearsOutsideFourDigitsCarryASignAndSixDigits)
{
    // QDate goes from year -1 straight to 1, while the text has a year 0 between them. Years
    // before 1 therefore shift by one: -2 is written -000001, and -5001 is written -005000.
    const struct {
        int year; // as QDate counts: no year 0
        const char* text;
    } cases[] = {
        {1, "0001-01-02T03:04:05.006"},
        {9999, "9999-01-02T03:04:05.006"},
        {-1, "0000-01-02T03:04:05.006"}, // 1 BC is year 0
        {-2, "-000001-01-02T03:04:05.006"},
        {10000, "+010000-01-02T03:04:05.006"},
        {-5001, "-005000-01-02T03:04:05.006"},
        {123456, "+123456-01-02T03:04:05.006"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Built from local time because toIsoString() writes local time without a zone, so the
        // expected text is the same in whatever zone the test runs.
        const DateTime at = DateTime::fromQDateTime(QDateTime(QDate(c.year, 1, 2), QTime(3, 4, 5, 6), Qt::LocalTime));
        EXPECT_EQ(at.toIsoString(), QString::fromLatin1(c.text));
        EXPECT_EQ(DateTime::parseIso(QString::fromLatin1(c.text)), at);
    }
}

TEST(ProjectRecord, MapRoundTripEqualityAndTextForm)
{
    // The time has 456 microseconds beyond its milliseconds, so the equality below fails if the
    // map cuts them off.
    const DateTime created = DateTime::fromMicrosecondsSinceEpoch(1714572202123456);
    const core::ProjectModel project(QStringLiteral("1714572202123"), QStringLiteral("Wedding"), QString(), created,
                                     created);
    const ValueMap map = project.toMap();
    EXPECT_EQ(keysOf(map), (QStringList{"id", "name", "imageUrl", "createdAt", "updatedAt"}));
    // Project times are stored as ISO text, unlike the access record's, which is a number of
    // milliseconds.
    EXPECT_EQ(map[3].second.toString(), created.toIsoString());

    const core::ProjectModel back = core::ProjectModel::fromMap(map);
    EXPECT_EQ(back, project);
    EXPECT_EQ(qHash(back), qHash(project));
    EXPECT_TRUE(project.toString().startsWith(QStringLiteral("ProjectModel(id: 1714572202123, name: Wedding, imageUrl: , createdAt: ")));
    // Only the name differs, and that must be enough to make two projects unequal.
    EXPECT_NE(back, core::ProjectModel(back.id(), QStringLiteral("Other"), back.imageUrl(), created, created));
}

TEST(ProjectRecord, ReadingRefusesMissingOrWrongFields)
{
    // A complete map as the base: each case drops or replaces one entry of it, so the exception
    // can be put down to that entry.
    const ValueMap good = core::ProjectModel(QStringLiteral("1"), QStringLiteral("n"), QString(), DateTime::now(),
                                             DateTime::now())
                              .toMap();
    struct Case {
        const char* key;
        Value value; // null drops the key
    };
    // Being empty is allowed for imageUrl, since the map changed to a Z time below still reads,
    // but being absent is not.
    for (const Case& c : {Case{"imageUrl", Value()}, Case{"imageUrl", Value(int64_t(3))}, Case{"name", Value()},
                          Case{"createdAt", Value("yesterday")}, Case{"updatedAt", Value(int64_t(5))}}) {
        SCOPED_TRACE(c.key);
        ValueMap changed;
        for (const auto& [k, v] : good) {
            if (k.toString() != QLatin1String(c.key))
                changed.emplace_back(k, v);
            else if (!c.value.isNull())
                changed.emplace_back(k, c.value);
        }
        EXPECT_THROW(core::ProjectModel::fromMap(changed), std::invalid_argument);
    }
    // Entry 3 is createdAt. toMap() writes local time without a zone, but a stored text ending in
    // Z must be read as UTC, so the expected value does not depend on the local zone.
    ValueMap zulu = good;
    zulu[3].second = Value("2024-05-01T12:03:22.123Z");
    EXPECT_EQ(core::ProjectModel::fromMap(zulu).createdAt(), DateTime::fromMillisecondsSinceEpoch(1714565002123));
}

TEST(AccessRecord, MapHasIntegerMillisecondsRoundedDown)
{
    // 1'999'999 microseconds are 1999.999 ms; rounding to the nearest would give 2000, rounding
    // down gives 1999.
    const core::UserAccessModel access(QStringLiteral("u1"), QStringLiteral("p1"), QStringLiteral("admin"),
                                       DateTime::fromMicrosecondsSinceEpoch(1'999'999));
    const ValueMap map = access.toMap();
    EXPECT_EQ(keysOf(map), (QStringList{"userId", "projectId", "role", "createdAt"}));
    EXPECT_TRUE(map[3].second.isInt());
    EXPECT_EQ(map[3].second.toInt(), 1999);
    // The id joins the user id and the project id with an underscore; the role is not in it.
    EXPECT_EQ(access.documentId(), QStringLiteral("u1_p1"));
    // The time is written as a bare number, and the keys keep the order of the map.
    EXPECT_EQ(access.toJson(), R"({"userId":"u1","projectId":"p1","role":"admin","createdAt":1999})");
    EXPECT_TRUE(access.toString().startsWith(QStringLiteral("UserAccessModel(userId: u1, projectId: p1, role: admin, createdAt: ")));
}

} // namespace
} // namespace kv
