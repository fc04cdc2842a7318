/*
 * Runs tables of file names and descriptions through the input sanitizer and compares each result
 * with the expected text. The file name table also checks validity, which is judged apart from
 * cleaning.
 */
#include "core/utils/input_sanitizer.h"

#include <gtest/gtest.h>

namespace kv::test {
namespace {

using core::InputSanitizer;

struct FileNameCase {
    QString name;
    bool valid;
    QString sanitized;
};

TEST(InputSanitizer, FileNames)
{
    // The literal is split before the b because a hexadecimal escape takes in as many hex digits
    // as follow, and b is one.
    const QString emoji = QString::fromUtf8("a\xF0\x9F\x98\x80" "b.jpg"); // one emoji: two code units
    // Forbidden characters in a row become a single underscore, so " (" in the Holiday name turns
    // into one and the emoji's two code units do as well. Underscores at the ends are dropped,
    // which leaves nothing of "%%%" and makes "x" of the valid name "__x__".
    const FileNameCase cases[] = {
        {QString(), false, QString()},
        {QStringLiteral("IMG_0001-final.v2.jpg"), true, QStringLiteral("IMG_0001-final.v2.jpg")},
        {QStringLiteral("..hidden"), true, QStringLiteral("..hidden")},
        {QStringLiteral("my photo.jpg"), false, QStringLiteral("my_photo.jpg")},
        {QStringLiteral("Holiday (1).jpg"), false, QStringLiteral("Holiday_1_.jpg")},
        {QString::fromUtf8("caf\xC3\xA9.png"), false, QStringLiteral("caf_.png")},
        {QStringLiteral("__x__"), true, QStringLiteral("x")},
        {QStringLiteral("%%%"), false, QString()},
        {emoji, false, QStringLiteral("a_b.jpg")},
        {QStringLiteral("a\nb"), false, QStringLiteral("a_b")},
    };
    for (const FileNameCase& c : cases) {
        EXPECT_EQ(InputSanitizer::isValidFileName(c.name), c.valid) << c.name.toStdString();
        EXPECT_EQ(InputSanitizer::sanitizeFileName(c.name), c.sanitized) << c.name.toStdString();
    }
}

TEST(InputSanitizer, Descriptions)
{
    struct Case {
        QString text;
        QString cleaned;
    };
    // The last case shows that the cut to 500 comes after the tags are removed: the raw text has
    // 245 + 20 + 245 = 510 characters, the cleaned one 490, and none of the c's is lost.
    const Case cases[] = {
        {QStringLiteral("  <b>Summer</b> wedding  "), QStringLiteral("Summer wedding")},
        {QStringLiteral("before<SCRIPT type=x>alert(1)</SCRIPT>after"), QStringLiteral("beforeafter")},
        // Over two lines only the tags go; the inner text stays.
        {QStringLiteral("a<script>\nalert(1)</script>b"), QStringLiteral("a\nalert(1)b")},
        {QStringLiteral("go JavaScript:alert(1) now"), QStringLiteral("go alert(1) now")},
        // One pass each: text that forms a new tag only after a removal stays.
        {QStringLiteral("<<b>b>x"), QStringLiteral("b>x")},
        {QStringLiteral("javajavascript:script:x"), QStringLiteral("javascript:x")},
        {QString(600, QLatin1Char('a')), QString(500, QLatin1Char('a'))},
        {QString(245, QLatin1Char('a')) + QStringLiteral("<br><br><br><br><br>") + QString(245, QLatin1Char('c')),
         QString(245, QLatin1Char('a')) + QString(245, QLatin1Char('c'))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputSanitizer::sanitizeDescription(c.text), c.cleaned) << c.text.toStdString();
}

} // namespace
} // namespace kv::test
