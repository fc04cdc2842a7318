// The photo grid, its tiles' gestures and the preview, offscreen.
#include "distribution_bloc_fixture.h"
#include "core/widgets/network_image_cache.h"
#include "features/distribution/presentation/widgets/photo_download.h"
#include "features/distribution/presentation/widgets/photo_grid_layout.h"
#include "features/distribution/presentation/widgets/photo_grid_view.h"
#include "features/distribution/presentation/widgets/photo_grid_widget.h"
#include "features/distribution/presentation/widgets/photo_item_delegate.h"
#include "features/distribution/presentation/widgets/photo_preview_widget.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace kv::test {
namespace {

using namespace distribution;

// Ids and names carry the index, so a check on row i can expect photo_i without keeping the list.
DistributionPhotos photosNamed(int count, const QString& thumbnailUrl = {})
{
    QList<DistributionPhoto> photos;
    for (int i = 0; i < count; ++i) {
        DistributionPhoto photo;
        photo.id = QStringLiteral("photo_%1").arg(i);
        photo.name = QStringLiteral("p%1.jpg").arg(i);
        photo.thumbnailUrl = thumbnailUrl;
        photo.size = 1536;
        photos << photo;
    }
    return makePhotos(photos);
}

// The grid gets its sleep function from the virtual clock, so a hold ends when a test advances the
// clock and not after real time. One spy for each outgoing signal records what a gesture caused.
class PhotoGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        // The side margins make the grid 200 narrower than the window. That lets a test tell the
        // two widths apart: a window of 768 holds a grid of 568.
        layout->setContentsMargins(100, 0, 100, 0);
        // The window owns the grid as its parent, so the raw pointer stays valid as long as the
        // window does.
        grid = new PhotoGridWidget(clock.sleep(), window.get());
        layout->addWidget(grid);
        window->resize(1200, 800);
        window->show();
        opened = std::make_unique<QSignalSpy>(grid, &PhotoGridWidget::openRequested);
        deleted = std::make_unique<QSignalSpy>(grid, &PhotoGridWidget::deleteRequested);
        toggled = std::make_unique<QSignalSpy>(grid, &PhotoGridWidget::toggleRequested);
    }

    // The rectangle is in viewport coordinates, which is why the tests send their mouse events to
    // the viewport and not to the view itself.
    QRect cell(int row) const { return grid->view()->visualRect(grid->view()->model()->index(row, 0)); }
    // The clock moves while the button is still down, so the hold is complete before the release.
    // Releasing first would turn the gesture into a tap.
    void longPress(int row)
    {
        QTest::mousePress(grid->view()->viewport(), Qt::LeftButton, {}, cell(row).center());
        clock.advance();
        QTest::mouseRelease(grid->view()->viewport(), Qt::LeftButton, {}, cell(row).center());
    }
    // The sum over all three spies catches a gesture that raises an extra signal of another kind.
    // The trailing underscore keeps the name clear of Qt's signals macro.
    int signals_() const { return int(opened->size() + deleted->size() + toggled->size()); }

    // Declared before the window, so it is destroyed after it: the grid uses the clock's sleep
    // function and has to go first.
    VirtualClock clock;
    std::unique_ptr<QWidget> window;
    PhotoGridWidget* grid = nullptr;
    std::unique_ptr<QSignalSpy> opened, deleted, toggled;
};

TEST_F(PhotoGridTest, ColumnsAndPaddingFollowTheWindowNotTheGrid)
{
    // Forty photos fill two rows of 16 and part of a third, so the first cell of a second row
    // exists in each case.
    grid->setPhotos(photosNamed(40), {}, false);
    struct Case {
        int windowWidth;
        int columns;
        int padding;
    };
    // 767 and 768 lie on the two sides of the step. At 768 the grid itself is only 568 wide, so 16
    // columns there can come only from the window's width.
    for (const Case& c : {Case{767, 6, 8}, Case{768, 16, 12}, Case{1400, 16, 12}}) {
        SCOPED_TRACE(c.windowWidth);
        window->resize(c.windowWidth, 800);
        // The resize reaches the view through the layout and the event loop, so the column count
        // is polled before any cell rectangle is read.
        ASSERT_TRUE(waitFor([&] { return grid->view()->columnCount() == c.columns; }));
        ASSERT_TRUE(settle());
        // The grid is 200 narrower than the window; its columns still follow the window.
        EXPECT_LT(grid->width(), c.windowWidth);
        EXPECT_EQ(grid->view()->padding(), c.padding);
        const QSize tile = grid->view()->tileSize();
        EXPECT_EQ(tile.width(), tile.height());
        // One row holds the columns, 4 apart; the next row starts below the first.
        EXPECT_EQ(cell(1).left() - cell(0).left(), tile.width() + PhotoItemDelegate::kGap);
        // With 6 columns, cell 5 still shares the top of cell 0, while cell 6 starts the next row
        // at the same left edge.
        EXPECT_EQ(cell(c.columns - 1).top(), cell(0).top());
        EXPECT_GT(cell(c.columns).top(), cell(0).top());
        EXPECT_EQ(cell(c.columns).left(), cell(0).left());
    }
}

TEST_F(PhotoGridTest, AnEmptyListShowsOnlyTheEmptyStateAlsoInSelectionMode)
{
    // The list is empty although an id is selected and selection mode is on: having no photos
    // outranks both, so no header appears.
    grid->setPhotos(makePhotos(), {QStringLiteral("photo_0")}, true);
    EXPECT_TRUE(grid->showsEmptyState());
    EXPECT_FALSE(grid->showsSelectionHeader());
    // The same selection arguments now bring the header, so it was the empty list alone that held
    // it back.
    grid->setPhotos(photosNamed(2), {QStringLiteral("photo_0")}, true);
    EXPECT_FALSE(grid->showsEmptyState());
    EXPECT_TRUE(grid->showsSelectionHeader());
    EXPECT_EQ(grid->selectionText(), QStringLiteral("1 photos selected"));
}

TEST_F(PhotoGridTest, GesturesOutsideAndInSelectionMode)
{
    grid->setPhotos(photosNamed(3), {}, false);
    ASSERT_TRUE(settle());
    // Outside selection mode: a tap opens, the delete mark deletes, holding toggles.
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, cell(1).center());
    ASSERT_EQ(opened->size(), 1);
    // Opening hands over the whole photo, while deleting and toggling carry only its id.
    EXPECT_EQ(opened->at(0).at(0).value<DistributionPhoto>().id, QStringLiteral("photo_1"));
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {},
                      PhotoItemDelegate::deleteMarkRect(cell(2)).center());
    ASSERT_EQ(deleted->size(), 1);
    EXPECT_EQ(deleted->at(0).at(0).toString(), QStringLiteral("photo_2"));
    longPress(0);
    ASSERT_EQ(toggled->size(), 1);
    EXPECT_EQ(toggled->at(0).at(0).toString(), QStringLiteral("photo_0"));
    // Three gestures gave three signals, so the click on the delete mark did not also open the
    // photo, and the release after the hold did not count as a tap.
    EXPECT_EQ(signals_(), 3);
    // The last wait asked of the clock is the hold's own length, which shows that the press
    // started that timer and not some other one.
    EXPECT_EQ(clock.waits().back(), PhotoGridView::kLongPress);

    // In selection mode: a tap toggles (also where the delete mark was), holding does nothing.
    grid->setPhotos(photosNamed(3),
                    {QStringLiteral("photo_0")}, true);
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {},
                      PhotoItemDelegate::deleteMarkRect(cell(2)).center());
    // The click falls on the same spot that deleted photo_2 before. Now it is the second toggle,
    // and the totals below show that no delete came with it.
    ASSERT_EQ(toggled->size(), 2);
    EXPECT_EQ(toggled->at(1).at(0).toString(), QStringLiteral("photo_2"));
    longPress(1);
    // Still 4, three from before and one from the tap: neither the hold nor its release toggled
    // photo_1.
    EXPECT_EQ(signals_(), 4);
    // A press released before the hold ends is a tap, and the late wake-up does nothing.
    QTest::mousePress(grid->view()->viewport(), Qt::LeftButton, {}, cell(1).center());
    QTest::mouseRelease(grid->view()->viewport(), Qt::LeftButton, {}, cell(1).center());
    // Wakes the wait that the press may have left behind. The total of 5 below shows that the tap
    // was counted once and the late wake-up added nothing.
    clock.advance();
    EXPECT_EQ(toggled->size(), 3);
    EXPECT_EQ(signals_(), 5);
}

TEST(PhotoPreviewTest, DimensionsLine)
{
    // No entries give no line, but one known side is enough to show it, with Unknown for the
    // other. A null value counts as missing, text is shown as it stands, and width comes first
    // even when the map lists height first.
    const std::vector<std::pair<ValueMap, QString>> cases{
        {{}, QString()},
        {{{Value("width"), Value(int64_t(1920))}}, QStringLiteral("Dimensions: 1920 × Unknown")},
        {{{Value("width"), Value(int64_t(1920))}, {Value("height"), Value(int64_t(1080))}},
         QStringLiteral("Dimensions: 1920 × 1080")},
        {{{Value("height"), Value()}, {Value("width"), Value(QStringLiteral("wide"))}},
         QStringLiteral("Dimensions: wide × Unknown")},
    };
    for (const auto& [metadata, line] : cases)
        EXPECT_EQ(PhotoPreviewWidget::dimensionsLine(metadata), line);
}

class PhotoPreviewStoreTest : public DistributionTest {};

TEST_F(PhotoPreviewStoreTest, ThePreviewLoadsTheFullImageAndDownloadSavesItBesideAnExistingOne)
{
    const QString source = file(QStringLiteral("full.jpg"));
    writePicture(source, 320, 200);
    cloud::Storage storage = cloud::Storage::instanceFor(cloud::CloudApp::options().storageBucket);
    const cloud::StorageReference target = storage.ref(QStringLiteral("tests/preview/") + uniqueProjectId("p") + ".jpg");
    // The upload has to be finished before the download address is asked for, since the address
    // belongs to the stored object.
    await(target.putFile(source).result());
    const QString url = await(target.getDownloadURL());

    DistributionPhoto photo;
    photo.id = QStringLiteral("photo_1");
    photo.name = QStringLiteral("full.jpg");
    photo.url = url;
    // Set by hand and not taken from the file: the size label has to show this field, and 2048 /
    // 1024 gives 2.0KB.
    photo.size = 2048;
    photo.mimeType = QStringLiteral("image/jpeg");
    // Only the width is given. The picture is really 200 high, yet the label must say Unknown,
    // because the line comes from the metadata and not from the decoded image.
    photo.metadata = std::make_shared<const ValueMap>(ValueMap{{Value("width"), Value(int64_t(320))}});
    QWidget window;
    window.resize(900, 700);
    window.show();
    PhotoPreviewWidget* preview = PhotoPreviewWidget::showOver(&window, photo, nullptr);
    // Waits for loading to end either way, so a failed load shows up in the next check at once and
    // does not use up the time limit.
    ASSERT_TRUE(waitFor([&] { return preview->imageStatus() != PhotoPreviewWidget::ImageStatus::Loading; }));
    EXPECT_EQ(preview->imageStatus(), PhotoPreviewWidget::ImageStatus::Ready);
    EXPECT_EQ(preview->geometry(), window.rect());
    EXPECT_EQ(preview->findChild<QLabel*>(QStringLiteral("previewSize"))->text(), QStringLiteral("2.0KB"));
    EXPECT_EQ(preview->findChild<QLabel*>(QStringLiteral("previewType"))->text(), QStringLiteral("image/jpeg"));
    EXPECT_EQ(preview->findChild<QLabel*>(QStringLiteral("previewDimensions"))->text(),
              QStringLiteral("Dimensions: 320 × Unknown"));
    // The request goes far beyond the upper limit and has to stop at 2.5.
    preview->zoomBy(10);
    EXPECT_DOUBLE_EQ(preview->zoom(), 2.5);
    // A QPointer turns null when its object is deleted, so it can be tested after the preview is
    // gone, when the raw pointer may no longer be used.
    QPointer<PhotoPreviewWidget> guard(preview);
    preview->closeButton()->click();
    // A deleteLater() called here would normally wait for the event loop. Sending the deferred
    // deletions by hand makes the preview's end visible to the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);

    // A photo whose address is not ours fails to show and to download.
    photo.url = QStringLiteral("http://example.com/a.jpg");
    // The status is read without any wait: the address has to be refused inside showOver(), before
    // a load gets under way.
    preview = PhotoPreviewWidget::showOver(&window, photo, nullptr);
    EXPECT_EQ(preview->imageStatus(), PhotoPreviewWidget::ImageStatus::Failed);
    EXPECT_NE(preview->findChild<QLabel*>(QStringLiteral("previewFailure")), nullptr);
    QTemporaryDir folder;
    EXPECT_THROW(await(photo_download::downloadPhoto(photo.url, folder.path(), photo.name)), std::runtime_error);

    // Takes the wanted name beforehand, so the download has to move on to "full (2).jpg".
    writeBytes(folder.filePath(QStringLiteral("full.jpg")), "already here");
    const QString saved = await(photo_download::downloadPhoto(url, folder.path(), QStringLiteral("full.jpg")));
    EXPECT_EQ(saved, folder.filePath(QStringLiteral("full (2).jpg")));
    QFile a(saved), b(source);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // Equal bytes mean that the download stores the uploaded file itself and not a newly encoded
    // picture.
    EXPECT_EQ(a.readAll(), b.readAll());
    // A name that would lead out of the chosen folder makes the download throw; it is not
    // shortened to its last part.
    EXPECT_THROW(await(photo_download::downloadPhoto(url, folder.path(), QStringLiteral("../up.jpg"))),
                 std::runtime_error);
}

class PhotoGridStoreTest : public DistributionTest {
protected:
    // Each tile in view has its thumbnail or its failure.
    static bool thumbnailsInView(PhotoGridView* view)
    {
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QRect cell = view->visualRect(view->model()->index(row, 0));
            // Skips only cells that lie wholly above or below the viewport; a tile that is partly
            // visible still has to be finished.
            if (cell.bottom() < 0 || cell.top() > view->viewport()->height())
                continue;
            QImage image;
            // Only Loading keeps the caller waiting. A failed thumbnail counts as finished, so the
            // wait cannot hang on it, and a test that needs the picture has to check for Ready
            // itself.
            if (view->thumbnails()->image(view->photoModel()->photoAt(row).thumbnailUrl, thumbnailPixels(view), &image)
                == core::NetworkImageCache::Status::Loading)
                return false;
        }
        return true;
    }
    // The tile's size in device pixels: a tile of 60 by 60 on a screen with ratio 2 asks for 120
    // by 120.
    static QSize thumbnailPixels(PhotoGridView* view) { return view->tileSize() * view->devicePixelRatioF(); }
};

TEST_F(PhotoGridStoreTest, ThumbnailsAreDecodedAtTileSizeAndTheGridKeepsAFewScreensOfThem)
{
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    cloud::Storage storage = cloud::Storage::instanceFor(cloud::CloudApp::options().storageBucket);
    const QString folder = QStringLiteral("tests/grid/") + uniqueProjectId("p") + QLatin1Char('/');
    constexpr int kPhotos = 160;
    QList<DistributionPhoto> photos;
    for (int i = 0; i < kPhotos; ++i) {
        // Each photo gets an object of its own and so an address of its own. With one shared
        // address the cache could serve all tiles from a single entry, and nothing would have to
        // be dropped.
        const cloud::StorageReference ref = storage.ref(folder + QString::number(i) + QStringLiteral(".jpg"));
        await(ref.putData(jpeg, cloud::SettableMetadata{.contentType = QStringLiteral("image/jpeg")}).result());
        DistributionPhoto photo;
        photo.id = QStringLiteral("photo_%1").arg(i);
        photo.name = QStringLiteral("p%1.jpg").arg(i);
        photo.thumbnailUrl = await(ref.getDownloadURL());
        photos << photo;
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new PhotoGridWidget(clock.sleep(), &window);
    layout->addWidget(grid);
    // A small window keeps the limit on decoded pixels low, so 160 photos are enough to exceed it.
    window.resize(400, 300);
    window.show();
    grid->setPhotos(makePhotos(photos), {}, false);
    PhotoGridView* view = grid->view();
    ASSERT_TRUE(waitFor([&] { return thumbnailsInView(view); }));

    QImage shown;
    ASSERT_EQ(view->thumbnails()->image(photos[0].thumbnailUrl, thumbnailPixels(view), &shown),
              core::NetworkImageCache::Status::Ready);
    // The source is 300 by 200 but the tile is square, so the cached picture has the tile's exact
    // size and not the source's shape.
    EXPECT_EQ(shown.size(), thumbnailPixels(view));
    const qint64 tilePixels = qint64(shown.width()) * shown.height();
    // One screen is the columns times the rows, plus one row for a partly visible one. With a
    // viewport 300 high and rows 70 apart that is 300 / 70 = 4, plus 1, so 5 rows.
    const qint64 screenPixels = qint64(view->columnCount()) * (view->viewport()->height() / view->gridSize().height() + 1)
        * tilePixels;
    EXPECT_GE(view->thumbnails()->decodedPixelLimit(), 2 * screenPixels);
    // Fewer than all the photos fit, so scrolling through them must let the first ones go.
    ASSERT_LT(view->thumbnails()->decodedPixelLimit(), kPhotos * tilePixels);

    QScrollBar* bar = view->verticalScrollBar();
    // Moves down by one viewport height and ends exactly on the maximum. With a maximum of 1000
    // and a height of 300 the stops are 0, 300, 600, 900 and 1000; with a maximum of 0 there is a
    // single pass.
    for (int value = 0;; value = std::min(bar->maximum(), value + view->viewport()->height())) {
        bar->setValue(value);
        // Each screen has to finish loading before the next step. Scrolling on at once could pass
        // tiles that never reached the cache, and then nothing would push the first ones out.
        ASSERT_TRUE(waitFor([&] { return thumbnailsInView(view); }));
        EXPECT_LE(view->thumbnails()->decodedPixels(), view->thumbnails()->decodedPixelLimit());
        if (value == bar->maximum())
            break;
    }
    // The first photo was Ready before scrolling, so any other status now means that its decoded
    // picture was dropped on the way.
    EXPECT_NE(view->thumbnails()->image(photos[0].thumbnailUrl, thumbnailPixels(view), &shown),
              core::NetworkImageCache::Status::Ready);

    // A larger window keeps more.
    const int smallLimit = view->thumbnails()->decodedPixelLimit();
    window.resize(700, 700);
    // The limit follows the view's size only after the resize has been handled, so it is polled.
    ASSERT_TRUE(waitFor([&] { return view->thumbnails()->decodedPixelLimit() > smallLimit; }));
}

} // namespace
} // namespace kv::test
