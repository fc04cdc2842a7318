#include "core/widgets/normal_text.h"

#include <gtest/gtest.h>

using namespace kv::core;

TEST(NormalText, ALineLimitEndsInAnEllipsis)
{
    NormalText text(QStringLiteral("The quick brown fox jumps over the lazy dog while the studio exports "
                                   "every picked photo of the wedding into the client's folder"),
                    14, QFont::Normal);
    const int width = 160;
    const QStringList unlimited = text.visibleLines(width);
    ASSERT_GT(unlimited.size(), 2);
    EXPECT_FALSE(unlimited.last().endsWith(QChar(0x2026)));

    text.setMaxLines(2);
    const QStringList lines = text.visibleLines(width);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], unlimited[0]);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    EXPECT_EQ(text.heightForWidth(width), 2 * qCeil(14 * 1.4));

    text.setText(QStringLiteral("Short"));
    EXPECT_EQ(text.visibleLines(width), QStringList{QStringLiteral("Short")});
}
