/*
 * Checks the text rules for download URLs and object paths, with no server and no files involved.
 * downloadUrl() and parseDownloadUrl() must undo each other, and the parser yields either the
 * parts or an error text, never a repaired URL. What it decodes has to obey the same kind of rules
 * that objectPathError() states for plain paths, such as no dot segments and no empty ones. The
 * tests share no state and can run in any order.
 */
#include "kavisto/channels/storage_types.h"

#include <gtest/gtest.h>

using namespace kv::storage_wire;

namespace {

TEST(StorageUrls, DownloadUrlRoundTripsAnyObjectName)
{
    // Each name holds characters that mean something in a URL or need escaping. The literal "%2F"
    // in the third must have its percent sign escaped, giving "%252F", or it would come back as a
    // slash.
    const QStringList paths = {
        QStringLiteral("a.jpg"),
        QStringLiteral("projects/p1/IMG 0001.JPG"),
        QStringLiteral("portfolios/u/p/gallery/gallery_1_x%2Fy?#&=+.png"),
        QStringLiteral("projects/p/Ünïcødé – 写真 😀.jpeg"),
    };
    for (const QString& path : paths) {
        const QString url = downloadUrl(47615, QStringLiteral("kavisto-local.appspot.com"), path, QStringLiteral("tok_EN-1"));
        EXPECT_TRUE(url.startsWith(QStringLiteral("http://127.0.0.1:47615/v0/b/kavisto-local.appspot.com/o/")));
        const auto parsed = parseDownloadUrl(url);
        // Stops the test here on an error text, since std::get on the wrong alternative would
        // throw.
        ASSERT_TRUE(std::holds_alternative<DownloadUrlParts>(parsed)) << url.toStdString();
        const auto& parts = std::get<DownloadUrlParts>(parsed);
        EXPECT_EQ(parts.port, 47615);
        EXPECT_EQ(parts.bucket, QStringLiteral("kavisto-local.appspot.com"));
        EXPECT_EQ(parts.path, path);
        EXPECT_EQ(parts.token, QStringLiteral("tok_EN-1"));
    }
}

TEST(StorageUrls, OnlyOurExactFormIsAccepted)
{
    const QString good = QStringLiteral("http://127.0.0.1:47615/v0/b/bkt/o/projects%2Fp1%2Fa.jpg?alt=media&token=abc");
    // Proves the base form first; if it were refused too, the rows below would pass without
    // showing anything.
    ASSERT_TRUE(std::holds_alternative<DownloadUrlParts>(parseDownloadUrl(good)));

    // Path rules apply to the decoded name: "projects%2F..%2F..%2Fstorage.sqlite" becomes
    // "projects/../../storage.sqlite", which climbs out of the bucket's folder. A slash between
    // folders must be written "%2F", so a raw one is refused although the decoded name would be
    // valid.
    const struct {
        const char* why;
        const char* url;
    } refused[] = {
        {"foreign host", "http://example.com:47615/v0/b/bkt/o/projects%2Fp1%2Fa.jpg?alt=media&token=abc"},
        {"host name instead of address", "http://localhost:47615/v0/b/bkt/o/a.jpg?alt=media&token=abc"},
        {"user info", "http://evil@127.0.0.1:47615/v0/b/bkt/o/a.jpg?alt=media&token=abc"},
        {"https", "https://127.0.0.1:47615/v0/b/bkt/o/a.jpg?alt=media&token=abc"},
        {"no port", "http://127.0.0.1/v0/b/bkt/o/a.jpg?alt=media&token=abc"},
        {"port out of range", "http://127.0.0.1:70000/v0/b/bkt/o/a.jpg?alt=media&token=abc"},
        {"other route", "http://127.0.0.1:47615/v1/b/bkt/o/a.jpg?alt=media&token=abc"},
        {"dot-dot segment", "http://127.0.0.1:47615/v0/b/bkt/o/projects%2F..%2F..%2Fstorage.sqlite?alt=media&token=abc"},
        {"encoded dots", "http://127.0.0.1:47615/v0/b/bkt/o/%2E%2E%2Fx?alt=media&token=abc"},
        {"dot segment", "http://127.0.0.1:47615/v0/b/bkt/o/a%2F.%2Fb?alt=media&token=abc"},
        {"leading slash", "http://127.0.0.1:47615/v0/b/bkt/o/%2Fetc%2Fpasswd?alt=media&token=abc"},
        {"empty segment", "http://127.0.0.1:47615/v0/b/bkt/o/a%2F%2Fb?alt=media&token=abc"},
        {"raw slash in object", "http://127.0.0.1:47615/v0/b/bkt/o/a/b?alt=media&token=abc"},
        {"backslash", "http://127.0.0.1:47615/v0/b/bkt/o/..%5C..%5Cx?alt=media&token=abc"},
        {"NUL", "http://127.0.0.1:47615/v0/b/bkt/o/a%00b?alt=media&token=abc"},
        {"bad escape", "http://127.0.0.1:47615/v0/b/bkt/o/a%zz?alt=media&token=abc"},
        {"not UTF-8", "http://127.0.0.1:47615/v0/b/bkt/o/a%FF?alt=media&token=abc"},
        {"dot-dot bucket", "http://127.0.0.1:47615/v0/b/..%2Fstorage/o/a?alt=media&token=abc"},
        {"dot-dot bucket plain", "http://127.0.0.1:47615/v0/b/../o/a?alt=media&token=abc"},
        {"empty object", "http://127.0.0.1:47615/v0/b/bkt/o/?alt=media&token=abc"},
        {"no token", "http://127.0.0.1:47615/v0/b/bkt/o/a?alt=media"},
        {"empty token", "http://127.0.0.1:47615/v0/b/bkt/o/a?alt=media&token="},
        {"extra query", "http://127.0.0.1:47615/v0/b/bkt/o/a?alt=media&token=abc&x=1"},
        {"fragment", "http://127.0.0.1:47615/v0/b/bkt/o/a?alt=media&token=abc#f"},
        {"metadata form", "http://127.0.0.1:47615/v0/b/bkt/o/a?token=abc"},
    };
    for (const auto& c : refused) {
        const auto parsed = parseDownloadUrl(QString::fromUtf8(c.url));
        // Only the kind of result is checked, so the wording of an error may change freely.
        EXPECT_TRUE(std::holds_alternative<QString>(parsed)) << c.why;
    }
}

TEST(StorageUrls, DecodesOnlyOnce)
{
    // "%252F" is the text "%2F" in a name, not a folder separator.
    const auto parsed = parseDownloadUrl(QStringLiteral("http://127.0.0.1:1/v0/b/bkt/o/a%252Fb?alt=media&token=t"));
    ASSERT_TRUE(std::holds_alternative<DownloadUrlParts>(parsed));
    // A second decoding would turn this into "a/b", the name of a different object.
    EXPECT_EQ(std::get<DownloadUrlParts>(parsed).path, QStringLiteral("a%2Fb"));
}

TEST(StorageUrls, ObjectPathRules)
{
    const struct {
        const char* path;
        bool ok;
    } cases[] = {
        {"a", true},
        {"projects/p1/distribution/thumbnails/photo_1_thumb", true},
        {"a b/c d.jpg", true},
        {"", false},
        {"/a", false},
        {"a/", false},
        {"a//b", false},
        {".", false},
        {"..", false},
        {"a/../b", false},
        {"a/./b", false},
        {"a\\b", false},
        {"a\nb", false},
    };
    // objectPathError() returns a value when the path is bad, hence the negation.
    for (const auto& c : cases)
        EXPECT_EQ(!objectPathError(QString::fromUtf8(c.path)).has_value(), c.ok) << c.path;
    // Kept out of the table because a const char* ends at the NUL: the row would be read as "a"
    // and pass as valid.
    EXPECT_TRUE(objectPathError(QStringLiteral("a") + QChar(0) + QStringLiteral("b")).has_value());
    // 1024 bytes in all, in segments that each fit a file name.
    const QString segment(204, QLatin1Char('x'));
    // Five segments of 204 and four slashes: 5 * 204 + 4 = 1024.
    const QString longest = QStringList(5, segment).join(QLatin1Char('/'));
    ASSERT_EQ(longest.size(), 1024);
    EXPECT_FALSE(objectPathError(longest).has_value());
    // The last segment grows to 205, still within its own limit, so only the total of 1025 can be
    // the reason.
    EXPECT_TRUE(objectPathError(longest + QLatin1Char('x')).has_value());
    // A segment names one file or folder on disk: at most 255 bytes of UTF-8.
    EXPECT_FALSE(objectPathError(QStringLiteral("a/") + QString(255, QLatin1Char('x'))).has_value());
    // At 258 bytes in all the path is far below the total limit, so the segment limit alone
    // refuses it.
    EXPECT_TRUE(objectPathError(QStringLiteral("a/") + QString(256, QLatin1Char('x'))).has_value());
    // The reverse case: the total is just allowed, but it is all one segment.
    EXPECT_TRUE(objectPathError(QString(1024, QLatin1Char('x'))).has_value());
    // U+00E9 takes two bytes in UTF-8, so 127 of them make 254 bytes and fit, while 128 make 256
    // and do not. Counting characters would accept both.
    EXPECT_FALSE(objectPathError(QString(127, QChar(0x00e9))).has_value());
    EXPECT_TRUE(objectPathError(QString(128, QChar(0x00e9))).has_value());
    // Leading, trailing and doubled slashes are dropped here, whereas objectPathError() refuses a
    // path that still has them.
    EXPECT_EQ(normalizedPath(QStringLiteral("/a//b/")), QStringLiteral("a/b"));
}

} // namespace
