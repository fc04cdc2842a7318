/*
 * Wraps texts at given widths with the PDF document's own font measurements and checks both the
 * exact lines and that each line fits.
 */
#include "core/pdf/pdf_document.h"

#include <gtest/gtest.h>

namespace kv::test {
namespace {

using core::pdf::Document;
using core::pdf::Weight;

TEST(PdfText, LinesBreakWhereTheyMayAndNeverOverflow)
{
    struct Case {
        QString text;
        double width;
        QStringList lines;
    };
    const Case cases[] = {
        {QStringLiteral("Beach day"), 400, {QStringLiteral("Beach day")}},
        {QStringLiteral("Summer at the lake with the whole family"), 150,
         {QStringLiteral("Summer at the lake"), QStringLiteral("with the whole family")}},
        // A word wider than the line is cut between characters.
        {QStringLiteral("Supercalifragilistic"), 80, {QStringLiteral("Supercalifra"), QStringLiteral("gilistic")}},
        // Chinese may break between any two characters.
        {QStringLiteral("婚礼相册婚礼相册"), 60, {QStringLiteral("婚礼相册"), QStringLiteral("婚礼相册")}},
        {QStringLiteral("First\nSecond"), 400, {QStringLiteral("First"), QStringLiteral("Second")}},
    };
    Document document;
    for (const Case& c : cases) {
        // The font is chosen from the text itself, so the Chinese case is measured in a font
        // picked for its characters. Wrapping and measuring must use the same font and size, here
        // 14, or the width check below would compare unrelated numbers.
        const auto font = document.font(c.text, Weight::normal);
        const QStringList lines = document.wrap(font, 14, c.text, c.width);
        EXPECT_EQ(lines, c.lines) << c.text.toStdString();
        for (const QString& line : lines)
            EXPECT_LE(document.textWidth(font, 14, line), c.width) << line.toStdString();
    }
}

} // namespace
} // namespace kv::test
