// Which picture a tile of the page strip shows, read from the painted strip: the thumbnail when
// it is another http address that loads, else the page's image, else the broken-image sign.
#include "album_page_fixture.h"

#include "core/theme/app_theme.h"
#include "core/utils/logged_urls.h"
#include "features/digital_album/presentation/widgets/album_card.h"
#include "features/digital_album/presentation/widgets/album_page_strip.h"
#include "features/digital_album/presentation/widgets/page_strip_view.h"

#include <QScrollBar>

#include <mutex>

namespace kv::test {
namespace {

using namespace kv::digital_album;

// The two picture colours differ by 160 in red and 140 in green, far more than the tolerance of
// the comparison, so one can't pass for the other.
const QColor kImageColour(200, 40, 40);
const QColor kThumbnailColour(40, 180, 60);
// Nothing is expected to answer on this loopback port, so loading from it fails without leaving
// the machine.
const QString kUnreachable = QStringLiteral("http://127.0.0.1:1/gone.png");

// The last value also covers a tile that is still loading, so callers poll until the expected
// picture appears instead of judging the first grab.
enum class Shown { Image, Thumbnail, BrokenSign, Other };

const char* nameOf(Shown shown)
{
    switch (shown) {
    case Shown::Image: return "the page's image";
    case Shown::Thumbnail: return "the thumbnail";
    case Shown::BrokenSign: return "the broken-image sign";
    case Shown::Other: return "something else";
    }
    return "";
}

// Each channel may differ by at most 23, so a red of 200 matches 177 to 223. This leaves room for
// small changes from scaling and painting.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 && std::abs(a.blue() - b.blue()) < 24;
}

// What the painted tile shows, from its middle: a picture fills it; the sign is grey on the
// dark tile; the loading arc is teal.
Shown shownIn(const QImage& tile)
{
    const QPoint middle = tile.rect().center();
    // The sample lies 30 pixels right of the middle, outside the square searched for the sign, and
    // pictures are ruled out first.
    if (near(tile.pixelColor(middle + QPoint(30, 0)), kImageColour))
        return Shown::Image;
    if (near(tile.pixelColor(middle + QPoint(30, 0)), kThumbnailColour))
        return Shown::Thumbnail;
    // The sign does not fill its area, so a square of 21 by 21 pixels is searched and one grey
    // pixel is enough.
    for (int y = middle.y() - 10; y <= middle.y() + 10; ++y) {
        for (int x = middle.x() - 10; x <= middle.x() + 10; ++x) {
            if (near(tile.pixelColor(x, y), core::AppColors::mutedText))
                return Shown::BrokenSign;
        }
    }
    return Shown::Other;
}

// The console lines of this test program, as written.
std::mutex linesGuard;
QStringList consoleLines;
// Qt takes a plain function as message handler, so the lines are kept in a global list. Messages
// can come from any thread, which is why each access during a test takes the lock.
void keepLine(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::lock_guard lock(linesGuard);
    consoleLines << text;
}

class AlbumStripPictureTest : public AlbumPageTest {
protected:
    void SetUp() override
    {
        AlbumPageTest::SetUp();
        // The list is emptied before the handler goes in, so nothing from an earlier test or from
        // the base set-up counts as a line of this test.
        consoleLines.clear();
        previousHandler = qInstallMessageHandler(keepLine);
    }
    void TearDown() override
    {
        // The earlier handler returns before the base class tears down, so messages from that
        // stage are no longer collected.
        qInstallMessageHandler(previousHandler);
        AlbumPageTest::TearDown();
    }

    // Encodes a 60 by 40 image of a single colour as PNG in memory, stores it and returns its
    // address. One flat colour means the sampled pixel identifies the picture however it is scaled
    // or cropped.
    QString picture(const QString& name, QColor colour)
    {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return AlbumTest::stored(albumFolder(QStringLiteral("strip")) + name, bytes);
    }

    // The tile of `row` as the strip paints it, scrolled into view.
    QImage tile(PageStripView* strip, int row)
    {
        const QModelIndex index = strip->model()->index(row, 0);
        // Scrolling must come first: the cell's rectangle is relative to the viewport, and a tile
        // outside it could not be grabbed whole.
        strip->scrollTo(index);
        // The size comes from the delegate, so the middle of the grabbed picture is the middle of
        // the tile even if the item's cell is larger.
        const QRect cell(strip->visualRect(index).topLeft(), strip->tileDelegate()->tileSize());
        return strip->viewport()->grab(cell).toImage();
    }

    bool logged(const QString& start)
    {
        std::lock_guard lock(linesGuard);
        return std::any_of(consoleLines.begin(), consoleLines.end(), [&](const QString& l) { return l.startsWith(start); });
    }

    // A line that starts so and names that address.
    bool loggedNaming(const QString& start, const QString& address)
    {
        std::lock_guard lock(linesGuard);
        return std::any_of(consoleLines.begin(), consoleLines.end(),
                           [&](const QString& l) { return l.startsWith(start) && l.contains(address); });
    }

    QtMessageHandler previousHandler = nullptr;
};

TEST_F(AlbumStripPictureTest, ATileShowsTheThumbnailTheImageOrTheBrokenSign)
{
    const QString image = picture(QStringLiteral("image.png"), kImageColour);
    const QString thumbnail = picture(QStringLiteral("thumb.png"), kThumbnailColour);
    const QString notAPicture = AlbumTest::stored(albumFolder(QStringLiteral("strip")) + QStringLiteral("text.png"),
                                                  QByteArrayLiteral("no picture in here"));
    const QString emptyFile = AlbumTest::stored(albumFolder(QStringLiteral("strip")) + QStringLiteral("empty.png"), {});
    struct Case {
        const char* what;
        QString imageUrl;
        std::optional<QString> thumbnailUrl;
        Shown shown;
        // Says whether a load error for the thumbnail must be logged. It stays false where no
        // thumbnail is tried, as with an empty address or one equal to the image's.
        bool thumbnailFails;
    };
    // In the ninth case the added query makes the thumbnail's address differ from the image's.
    // With equal addresses the thumbnail would be passed over, as in the third case, and its
    // failure never logged.
    const std::vector<Case> cases{
        {"no thumbnail", image, std::nullopt, Shown::Image, false},
        {"an empty thumbnail address", image, QString(), Shown::Image, false},
        {"the thumbnail is the image", image, image, Shown::Image, false},
        {"a thumbnail that is no http address", image, QStringLiteral("thumbnails/thumb.png"), Shown::Image, false},
        {"a thumbnail that loads", image, thumbnail, Shown::Thumbnail, false},
        {"an unreachable thumbnail", image, kUnreachable, Shown::Image, true},
        {"a thumbnail that is no picture", image, notAPicture, Shown::Image, true},
        {"an empty thumbnail file", image, emptyFile, Shown::Image, true},
        {"thumbnail and image unreachable", kUnreachable, kUnreachable + QStringLiteral("?t"), Shown::BrokenSign, true},
        {"no thumbnail and an image that is no picture", notAPicture, std::nullopt, Shown::BrokenSign, false},
    };
    const QString id = createAlbum().id;
    // The orders follow the index, so case i appears in row i of the strip and at place i of the
    // page list.
    for (size_t i = 0; i < cases.size(); ++i)
        addPage(id, cases[i].imageUrl, int64_t(i + 1), cases[i].thumbnailUrl);
    showPage();
    // The card may not exist yet or may still lack pages, so both are awaited before the strip is
    // taken from it.
    ASSERT_TRUE(waitFor([&] { return page->cardFor(id) && page->cardFor(id)->album().pageList().size() == int(cases.size()); }));
    PageStripView* strip = page->cardFor(id)->strip()->view();

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Shown seen = Shown::Other;
        // The last result is kept for the failure message, and a failed case does not stop the
        // ones after it.
        EXPECT_TRUE(waitFor([&] { return (seen = shownIn(tile(strip, int(i)))) == c.shown; }))
            << c.what << ": shows " << nameOf(seen) << " instead of " << nameOf(c.shown);
        const QString pageId = page->cardFor(id)->album().pageList()[int(i)].id;
        EXPECT_EQ(logged(QStringLiteral("Thumbnail load error for page ") + pageId + QStringLiteral(": ")), c.thumbnailFails)
            << c.what;
        // This line carries no page id, so it is matched by address. That is unambiguous because
        // the two images that fail are each the image of one case only.
        EXPECT_EQ(loggedNaming(QStringLiteral("Main image load error: "), core::urlForLog(c.imageUrl)),
                  c.shown == Shown::BrokenSign)
            << c.what;
    }
    // The stored pages' addresses carry their download tokens; the log names them without.
    std::lock_guard lock(linesGuard);
    // The lock is held for the whole loop, and the mutex is not recursive, so the two log search
    // helpers must not be called from here on.
    for (const QString& line : consoleLines)
        EXPECT_FALSE(line.contains(QLatin1String("token="))) << line.toStdString();
}

TEST_F(AlbumStripPictureTest, TheNarrowStripShowsTheSameChoiceInItsSmallerTiles)
{
    const QString image = picture(QStringLiteral("image-n.png"), kImageColour);
    const QString id = createAlbum().id;
    // The queries keep the failing thumbnail and the failing image at distinct addresses, so each
    // is a load of its own.
    addPage(id, image, 1, kUnreachable + QStringLiteral("?narrow"));
    addPage(id, kUnreachable + QStringLiteral("?image"), 2);
    showPage(600);
    ASSERT_TRUE(waitFor([&] { return page->cardFor(id) && page->cardFor(id)->album().pageList().size() == 2; }));
    PageStripView* strip = page->cardFor(id)->strip()->view();
    EXPECT_EQ(strip->tileDelegate()->tileSize(), QSize(120, 80));
    // The sample point still lies on the smaller tile: its middle is at x 59, and 30 more gives 89
    // of 120 pixels.
    EXPECT_TRUE(waitFor([&] { return shownIn(tile(strip, 0)) == Shown::Image; }));
    EXPECT_TRUE(waitFor([&] { return shownIn(tile(strip, 1)) == Shown::BrokenSign; }));
}

} // namespace
} // namespace kv::test
