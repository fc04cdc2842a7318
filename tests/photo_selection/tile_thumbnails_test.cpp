// The raw grid's thumbnails while it scrolls: tiles scrolled away before their turn are not
// decoded, so a fling does not leave a queue of work behind it.
#include "core/widgets/local_thumbnail_cache.h"
#include "features/photo_selection/presentation/widgets/file_tile_grid.h"
#include "features/photo_selection/presentation/widgets/raw_files_section.h"
#include "photo_selection_page_fixture.h"

#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

namespace kv::test {
namespace {

constexpr int kFiles = 300;

TEST_F(PhotoSelectionPageTest, TilesScrolledAwayBeforeTheirTurnAreNotDecoded)
{
    // Large enough that the first screen is still decoding when the grid jumps to its end.
    QTemporaryDir folder;
    QImage picture(2400, 1600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    LocalObjectList raw;
    for (int i = 0; i < kFiles; ++i) {
        const QString path = folder.filePath(QStringLiteral("p%1.jpg").arg(i));
        ASSERT_TRUE(i < 60 ? picture.save(path, "JPG") : QFile::copy(folder.filePath(QStringLiteral("p0.jpg")), path));
        raw.push_back(rawFile(QStringLiteral("f%1").arg(i), QFileInfo(path).fileName(), path));
    }
    const QString projectId = uniqueId();
    ps::PhotoSelectionPage* page = showPage(projectId, raw, {}, QStringLiteral("123456"), 1440);
    ASSERT_TRUE(waitForData(projectId));
    ps::FileTileGrid* grid = page->rawSection()->grid();
    auto& cache = core::LocalThumbnailCache::instance();
    ASSERT_TRUE(waitFor([&] { return grid->model()->rowCount() == kFiles && cache.pendingCount() > 1; }));
    const QModelIndex lastOnFirstScreen = grid->indexAt(grid->viewport()->rect().bottomLeft() + QPoint(4, -4));
    const int firstScreen = lastOnFirstScreen.isValid() ? lastOnFirstScreen.row() + 1 : 1;

    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitFor([&] { return cache.pendingCount() == 0; }));

    int decoded = 0;
    QImage image;
    for (int row = 0; row < firstScreen; ++row) {
        if (cache.thumbnail(grid->tileModel()->nodeAt(row).localFilePath(), ps::FileTileDelegate::kThumbnailSize,
                            Qt::KeepAspectRatioByExpanding, &image)
            == core::LocalThumbnailCache::Status::Ready)
            ++decoded;
    }
    EXPECT_LT(decoded, firstScreen) << "the first screen's waiting tiles were decoded after it scrolled away";
    const QModelIndex last = grid->model()->index(kFiles - 1, 0);
    EXPECT_EQ(cache.thumbnail(grid->tileModel()->nodeAt(last.row()).localFilePath(),
                              ps::FileTileDelegate::kThumbnailSize, Qt::KeepAspectRatioByExpanding, &image),
              core::LocalThumbnailCache::Status::Ready)
        << "the tiles in view were asked again";
}

} // namespace
} // namespace kv::test
