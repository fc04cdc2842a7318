// The raw grid's thumbnails while it scrolls: tiles scrolled away before their turn are not
// decoded, so a fling does not leave a queue of work behind it.
#include "core/widgets/local_thumbnail_cache.h"
#include "features/photo_selection/presentation/widgets/file_tile_grid.h"
#include "features/photo_selection/presentation/widgets/raw_files_section.h"
#include "photo_selection_page_fixture.h"

#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>

namespace kv::test {
namespace {

constexpr int kFiles = 300;

class TileThumbnailsTest : public PhotoSelectionPageTest {
protected:
    // The raw grid of kFiles pictures, shown while the first screen's thumbnails still wait to
    // be decoded.
    ps::FileTileGrid* showGridStillDecoding()
    {
        // Large enough that the first screen is still decoding when the grid moves on.
        QImage picture(2400, 1600, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        LocalObjectList raw;
        for (int i = 0; i < kFiles; ++i) {
            const QString path = m_folder.filePath(QStringLiteral("p%1.jpg").arg(i));
            EXPECT_TRUE(i < 60 ? picture.save(path, "JPG") : QFile::copy(m_folder.filePath(QStringLiteral("p0.jpg")), path));
            raw.push_back(rawFile(QStringLiteral("f%1").arg(i), QFileInfo(path).fileName(), path));
        }
        const QString projectId = uniqueId();
        ps::PhotoSelectionPage* page = showPage(projectId, raw, {}, QStringLiteral("123456"), 1440);
        EXPECT_TRUE(waitForData(projectId));
        ps::FileTileGrid* grid = page->rawSection()->grid();
        EXPECT_TRUE(waitFor([&] { return grid->model()->rowCount() == kFiles && cache().pendingCount() > 1; }));
        return grid;
    }

    static core::LocalThumbnailCache& cache() { return core::LocalThumbnailCache::instance(); }

    // Asks once, without naming a view: Ready only if the tile's own ask was decoded.
    static bool decoded(ps::FileTileGrid* grid, int row)
    {
        QImage image;
        return cache().thumbnail(grid->tileModel()->nodeAt(row).localFilePath(), ps::FileTileDelegate::kThumbnailSize,
                                 Qt::KeepAspectRatioByExpanding, &image)
            == core::LocalThumbnailCache::Status::Ready;
    }

    // Rows of the tiles in view, first to last.
    static std::pair<int, int> rowsInView(ps::FileTileGrid* grid)
    {
        std::pair<int, int> rows{kFiles, -1};
        for (int row = 0; row < kFiles; ++row) {
            if (grid->visualRect(grid->model()->index(row, 0)).intersects(grid->viewport()->rect()))
                rows = {std::min(rows.first, row), row};
        }
        return rows;
    }

    // Once the decoder is idle: the first screen's waiting tiles were withdrawn, and every tile
    // in view now was asked again.
    static void expectOnlyTheNewViewDecoded(ps::FileTileGrid* grid, int firstScreen)
    {
        ASSERT_TRUE(waitFor([] { return cache().pendingCount() == 0; }));
        int decodedOnFirstScreen = 0;
        for (int row = 0; row < firstScreen; ++row)
            decodedOnFirstScreen += decoded(grid, row) ? 1 : 0;
        EXPECT_LT(decodedOnFirstScreen, firstScreen) << "the first screen's waiting tiles were decoded after it scrolled away";
        const auto [first, last] = rowsInView(grid);
        ASSERT_GT(first, firstScreen);
        for (int row = first; row <= last; ++row)
            EXPECT_TRUE(decoded(grid, row)) << "tile " << row << " in view was not asked again";
    }

    QTemporaryDir m_folder;
};

TEST_F(TileThumbnailsTest, TilesScrolledAwayBeforeTheirTurnAreNotDecoded)
{
    ps::FileTileGrid* grid = showGridStillDecoding();
    const int firstScreen = rowsInView(grid).second + 1;

    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    expectOnlyTheNewViewDecoded(grid, firstScreen);
}

TEST_F(TileThumbnailsTest, ABurstOfScrollStepsIsSettledOnceAfterItsTurn)
{
    ps::FileTileGrid* grid = showGridStillDecoding();
    const int firstScreen = rowsInView(grid).second + 1;
    const qsizetype waiting = cache().pendingCount();

    // A drag to the end: many steps before the event loop turns.
    QScrollBar* bar = grid->verticalScrollBar();
    constexpr int kSteps = 40;
    for (int step = 1; step <= kSteps; ++step)
        bar->setValue(bar->maximum() * step / kSteps);
    EXPECT_EQ(cache().pendingCount(), waiting) << "the waiting tiles were withdrawn at a step of the burst";

    expectOnlyTheNewViewDecoded(grid, firstScreen);
}

} // namespace
} // namespace kv::test
