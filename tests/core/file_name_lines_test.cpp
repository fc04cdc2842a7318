// File names as tile captions: they break between words or before the extension, and when they
// still do not fit their middle gives way; the extension always shows whole at the end.
#include "core/theme/app_theme.h"
#include "core/widgets/elided_lines.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

using kv::core::fileNameLines;

const QChar kEllipsis(0x2026);

TEST(FileNameLines, BreakBetweenWordsOrBeforeTheExtensionElseShortenTheMiddle)
{
    const QFont font = kv::core::getNormalTextStyle(12).font;
    const QFontMetricsF metrics(font);
    // A width given as the text that just fits in it.
    const auto room = [&](const char* fitting) { return metrics.horizontalAdvance(QString::fromUtf8(fitting)) + 0.5; };
    struct Case {
        const char* name;
        qreal width;
        int maxLines;
        QStringList lines; // empty: only the general rules below
    };
    const Case cases[] = {
        {"a.jpg", room("a.jpg"), 2, {"a.jpg"}},
        {"DSC_0006.png", room("DSC_0006.p"), 2, {"DSC_", "0006.png"}},
        {"DSC0006.png", room("DSC0006.p"), 2, {"DSC0006", ".png"}},
        {"Smith wedding 0042.png", room("Smith wedding 00"), 2, {"Smith wedding", "0042.png"}},
        {"IMG20231014123456789000.jpeg", room("IMG2023101"), 2, {}},
        {"Family portrait at the lake house in the summer of 2023.jpg", room("Family portrait"), 2, {}},
        {"DSC_0006.png", room("DSC_0006"), 1, {}},
        {"wedding-ceremony-0042-final-edit.webp", room("wedding-ceremo"), 1, {}},
        {"a_name_without_an_extension_that_is_long", room("a_name_with"), 2, {}},
        {".hidden_settings_file_of_the_studio", room(".hidden_se"), 1, {}},
        {"\xF0\x9F\x91\xB0\xF0\x9F\xA4\xB5\xF0\x9F\x92\x8D\xF0\x9F\x8E\x89\xF0\x9F\x93\xB7\xF0\x9F\x8C\xB8.jpg", room("IMG_00.jpg"), 2, {}},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(name.toStdString() + " in " + std::to_string(c.maxLines) + " line(s)");
        const QStringList lines = fileNameLines(name, font, c.width, c.maxLines);
        const std::string shown = lines.join(QLatin1Char('|')).toStdString();
        if (!c.lines.isEmpty())
            EXPECT_EQ(lines, c.lines) << shown;
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_LE(lines.size(), c.maxLines) << shown;
        for (const QString& line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), c.width) << shown;
            EXPECT_TRUE(line.isValidUtf16()) << shown << ": a character is cut in half";
        }

        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot > 0 ? name.mid(dot) : QString();
        EXPECT_TRUE(lines.last().endsWith(extension)) << shown << ": the extension is cut";
        // Blanks at a break are not shown, so compare without blanks.
        const QString whole = QString(name).remove(QLatin1Char(' '));
        const QString seen = lines.join(QString()).remove(QLatin1Char(' '));
        if (seen == whole)
            continue;
        // Shortened: the start of the name, one ellipsis in the last line, the end of the name.
        ASSERT_EQ(seen.count(kEllipsis), 1) << shown;
        EXPECT_TRUE(lines.last().contains(kEllipsis)) << shown;
        const qsizetype cut = seen.indexOf(kEllipsis);
        EXPECT_TRUE(whole.startsWith(seen.left(cut))) << shown;
        EXPECT_TRUE(whole.endsWith(seen.mid(cut + 1))) << shown;
        EXPECT_GT(seen.size() - cut - 1, extension.size()) << shown << ": some of the stem's end shows";
    }
}

TEST(FileNameLines, ControlCharactersShowAsBlanks)
{
    const QFont font = kv::core::getNormalTextStyle(12).font;
    EXPECT_EQ(fileNameLines(QStringLiteral("two\nlines.jpg"), font, 400, 2), QStringList{QStringLiteral("two lines.jpg")});
}

} // namespace
