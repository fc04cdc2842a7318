// Tile captions of both panels: the name in up to two lines, broken between words (after a blank,
// "_" or "-"); a name longer than that keeps its start, its end and its whole extension, with an
// ellipsis where its middle gives way.
#include "features/photo_selection/presentation/widgets/file_tile_grid.h"
#include "features/photo_selection/presentation/widgets/photo_selection_layout.h"
#include "features/photo_selection/presentation/widgets/raw_files_section.h"
#include "photo_selection_page_fixture.h"

namespace kv::test {
namespace {

const QChar kEllipsis(0x2026);

struct CaptionCase {
    QString name;
    // A blank: the first line ends before a blank of the name; else the character it ends with.
    QChar breakAfter;
};

void expectTwoLinesKeepingTheEndAndTheExtension(const QStringList& lines, const CaptionCase& c)
{
    ASSERT_EQ(lines.size(), 2) << c.name.toStdString();
    EXPECT_TRUE(c.name.startsWith(lines[0])) << lines[0].toStdString();
    if (c.breakAfter == QLatin1Char(' '))
        EXPECT_EQ(c.name.at(lines[0].size()), QLatin1Char(' ')) << lines[0].toStdString();
    else
        EXPECT_TRUE(lines[0].endsWith(c.breakAfter)) << lines[0].toStdString();
    const qsizetype cut = lines[1].indexOf(kEllipsis);
    ASSERT_GT(cut, 0) << lines[1].toStdString();
    const QString rest = c.name.mid(lines[0].size()).trimmed();
    EXPECT_TRUE(rest.startsWith(lines[1].left(cut))) << lines[1].toStdString();
    EXPECT_TRUE(c.name.endsWith(lines[1].mid(cut + 1))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(".jpg"))) << lines[1].toStdString();
}

TEST_F(PhotoSelectionPageTest, TileCaptionsTakeTwoLinesAndKeepTheEndOfLongerNames)
{
    const QString projectId = uniqueId();
    ps::PhotoSelectionPage* page = showPage(projectId, {rawFile(uniqueId(), QStringLiteral("a.jpg"))});
    ASSERT_TRUE(waitForData(projectId));
    const std::vector<CaptionCase> longNames{
        {QStringLiteral("IMG_20231014_wedding_ceremony_0042_final_edit_web.jpg"), QLatin1Char('_')},
        {QStringLiteral("Family portrait at the lake house in the summer of 2023.jpg"), QLatin1Char(' ')},
    };
    // Picked tiles are painted by the same delegate.
    ps::FileTileGrid* grid = page->rawSection()->grid();
    const ps::FileTileDelegate* tiles = grid->tileDelegate();
    for (const int width : {1440, 960, 700}) {
        const QSize laidOut = grid->gridSize();
        window->resize(width, 800);
        ASSERT_TRUE(waitFor([&] { return grid->gridSize() != laidOut; })) << width;
        EXPECT_GE(grid->tileSize().height(), ps::FileTileDelegate::minimumTileHeight(width < ps::kNarrowBelow))
            << width << ": the caption's two fifths hold two lines and the label";

        EXPECT_EQ(tiles->nameLines(QStringLiteral("a.jpg")), QStringList{QStringLiteral("a.jpg")});
        for (const CaptionCase& c : longNames)
            expectTwoLinesKeepingTheEndAndTheExtension(tiles->nameLines(c.name), c);

        const QStringList first = tiles->nameLines(QStringLiteral("wallpaper-01.jpg"));
        const QStringList second = tiles->nameLines(QStringLiteral("wallpaper-02.jpg"));
        EXPECT_EQ(first.join(QString()), QStringLiteral("wallpaper-01.jpg")) << width;
        EXPECT_NE(first, second) << width;
        // The name of the report: never "DSC_0006.pn" above "g".
        for (const QStringList& lines : {tiles->nameLines(QStringLiteral("DSC_0006.png")),
                                         tiles->nameLines(QStringLiteral("IMG20231014T101500Z0006.png"))})
            EXPECT_TRUE(lines.last().endsWith(QStringLiteral(".png"))) << width << ": " << lines.join('|').toStdString();
    }
}

} // namespace
} // namespace kv::test
