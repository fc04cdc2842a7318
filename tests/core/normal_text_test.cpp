/*
 * Checks how text is wrapped to a width and cut at a line limit, once through NormalText and once
 * through elidedLines(). The first test takes the uncut lines of a text as the reference for its
 * cut ones; the second runs a table of texts and measures each resulting line in the font it was
 * wrapped with.
 */
#include "core/widgets/elided_lines.h"
#include "core/widgets/normal_text.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace kv::core;

TEST(NormalText, ALineLimitEndsInAnEllipsis)
{
    NormalText text(QStringLiteral("The quick brown fox jumps over the lazy dog while the studio exports "
                                   "every picked photo of the wedding into the client's folder"),
                    14, QFont::Normal);
    const int width = 160;
    // Without a limit the text must need more than two lines, or the limit set below would cut
    // nothing.
    const QStringList unlimited = text.visibleLines(width);
    ASSERT_GT(unlimited.size(), 2);
    EXPECT_FALSE(unlimited.last().endsWith(QChar(0x2026)));

    text.setMaxLines(2);
    const QStringList lines = text.visibleLines(width);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], unlimited[0]);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    // The line height is rounded before it is multiplied: 14 * 1.4 is 19.6, so 20 a line and 40
    // for two.
    EXPECT_EQ(text.heightForWidth(width), 2 * qCeil(14 * 1.4));

    // The limit of two is still set, but a text that fits gets no ellipsis.
    text.setText(QStringLiteral("Short"));
    EXPECT_EQ(text.visibleLines(width), QStringList{QStringLiteral("Short")});
}

TEST(ElidedLines, WrapBetweenWordsOrAnywhereAndEndTheLastAllowedLineInAnEllipsis)
{
    const QChar ellipsis(0x2026);
    const QFont font = getNormalTextStyle(12).font;
    const qreal width = 80;
    struct Case {
        const char* name;
        QString text;
        std::optional<int> maxLines;
        int lines; // 0: as many as the text needs
        bool elided;
    };
    const Case cases[] = {
        {"short", QStringLiteral("a.jpg"), 2, 1, false},
        {"long name without blanks", QStringLiteral("IMG_20231014_wedding_ceremony_0042_final.jpg"), 2, 2, true},
        {"long name without blanks, no limit", QStringLiteral("IMG_20231014_wedding_ceremony_0042_final.jpg"),
         std::nullopt, 0, false},
        {"name with blanks", QStringLiteral("Family portrait at the lake house in summer.jpg"), 2, 2, true},
        {"second paragraph cut", QStringLiteral("First\nSecond\nThird"), 2, 2, true},
        {"paragraphs within the limit", QStringLiteral("First\nSecond"), 2, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = elidedLines(c.text, font, width, c.maxLines);
        if (c.lines > 0)
            EXPECT_EQ(lines.size(), c.lines) << lines.join('|').toStdString();
        EXPECT_EQ(!lines.isEmpty() && lines.last().endsWith(ellipsis), c.elided) << lines.join('|').toStdString();
        // An ellipsis counts towards the width too; the half pixel allows for rounding in the
        // measurement.
        for (const QString& line : lines)
            EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), width + 0.5) << line.toStdString();
        // Leaves "a.jpg" and the unlimited long name: joined again, their lines must give the
        // whole text, so a break inside a word neither drops a character nor adds a hyphen.
        if (!c.elided && !c.text.contains('\n'))
            EXPECT_EQ(lines.join(QString()), QString(c.text).remove(' ')) << "every character shows";
    }
}
