// Tile captions of both panels: the name in up to two lines, wrapped anywhere when a word does not
// fit (file names have no blanks), the second line ending in an ellipsis when the name is longer.
#include "features/photo_selection/presentation/widgets/file_tile_grid.h"
#include "features/photo_selection/presentation/widgets/photo_selection_layout.h"
#include "features/photo_selection/presentation/widgets/raw_files_section.h"
#include "photo_selection_page_fixture.h"

namespace kv::test {
namespace {

const QChar kEllipsis(0x2026);

struct CaptionCase {
    QString name;
    bool wrapsBetweenWords;
};

void expectTwoLinesEndingInAnEllipsis(const QStringList& lines, const CaptionCase& c)
{
    ASSERT_EQ(lines.size(), 2) << c.name.toStdString();
    EXPECT_TRUE(c.name.startsWith(lines[0])) << lines[0].toStdString();
    ASSERT_TRUE(lines[1].endsWith(kEllipsis)) << lines[1].toStdString();
    const QString rest = c.name.mid(lines[0].size()).trimmed();
    EXPECT_TRUE(rest.startsWith(lines[1].chopped(1))) << lines[1].toStdString();
    EXPECT_GT(lines[1].size(), 1) << "the second line carries on with the name";
    if (c.wrapsBetweenWords)
        EXPECT_EQ(c.name.at(lines[0].size()), QLatin1Char(' ')) << lines[0].toStdString();
}

TEST_F(PhotoSelectionPageTest, TileCaptionsTakeTwoLinesAndEndInAnEllipsis)
{
    const QString projectId = uniqueId();
    ps::PhotoSelectionPage* page = showPage(projectId, {rawFile(uniqueId(), QStringLiteral("a.jpg"))});
    ASSERT_TRUE(waitForData(projectId));
    const std::vector<CaptionCase> longNames{
        {QStringLiteral("IMG_20231014_wedding_ceremony_0042_final_edit_web.jpg"), false},
        {QStringLiteral("Family portrait at the lake house in the summer of 2023.jpg"), true},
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
            expectTwoLinesEndingInAnEllipsis(tiles->nameLines(c.name), c);

        const QStringList first = tiles->nameLines(QStringLiteral("wallpaper-01.jpg"));
        const QStringList second = tiles->nameLines(QStringLiteral("wallpaper-02.jpg"));
        EXPECT_EQ(first.join(QString()), QStringLiteral("wallpaper-01.jpg")) << width;
        EXPECT_NE(first, second) << width;
    }
}

} // namespace
} // namespace kv::test
