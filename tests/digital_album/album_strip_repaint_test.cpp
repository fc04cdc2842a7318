// A picture that lands in the shared cache repaints the page strips that show it, and no other:
// while an album page makes its cards, the pictures of cards below the view keep arriving.
#include "core/widgets/network_image_cache.h"
#include "features/digital_album/presentation/widgets/page_strip_view.h"
#include "event_counter.h"
#include "test_wait.h"

#include <QHBoxLayout>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>

namespace kv::test {
namespace {

using namespace kv::digital_album;

// A page given std::nullopt for its thumbnail leaves the strip nothing but the full picture to
// show; that is how a2 differs from a1 and b1.
AlbumPageEntity pageShowing(const QString& id, const QString& imageUrl, std::optional<QString> thumbnailUrl)
{
    AlbumPageEntity page;
    page.id = id;
    page.imageUrl = imageUrl;
    page.thumbnailUrl = std::move(thumbnailUrl);
    return page;
}

TEST(AlbumStripRepaintTest, APictureThatArrivesRepaintsOnlyTheStripsShowingIt)
{
    // Nothing listens there: each picture fails at once, and the test then announces arrivals.
    const QString base = QStringLiteral("http://127.0.0.1:1/");
    // The window owns the layout and both strips and deletes them at the end of the test. The
    // counters further down are declared later, so they go before the viewports they watch.
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* first = new PageStripView(&window);
    auto* second = new PageStripView(&window);
    row->addWidget(first);
    row->addWidget(second);
    first->setPages({pageShowing(QStringLiteral("a1"), base + QStringLiteral("a1.jpg"), base + QStringLiteral("a1_thumb.jpg")),
                     pageShowing(QStringLiteral("a2"), base + QStringLiteral("a2.jpg"), std::nullopt)},
                    false);
    second->setPages({pageShowing(QStringLiteral("b1"), base + QStringLiteral("b1.jpg"), base + QStringLiteral("b1_thumb.jpg"))},
                     false);
    // Qt sends paint events only to widgets that are visible and have a size, so both strips must
    // be on screen before anything is counted.
    window.resize(900, 200);
    window.show();
    const QStringList shown{QStringLiteral("a1_thumb.jpg"), QStringLiteral("a1.jpg"), QStringLiteral("a2.jpg"),
                            QStringLiteral("b1_thumb.jpg"), QStringLiteral("b1.jpg")};
    // Polls until all five pictures report Failed. One still loading could finish during a later
    // case and cause a paint that belongs to no case.
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(shown.begin(), shown.end(), [&](const QString& name) {
            QImage unused;
            return core::NetworkImageCache::instance().image(base + name, QSize(10, 10), &unused)
                == core::NetworkImageCache::Status::Failed;
        });
    }));
    ASSERT_TRUE(settle());

    // A scroll area gets its paint events on the viewport, so the counters watch that and not the
    // strip itself.
    EventCounter firstPaints(first->viewport(), QEvent::Paint);
    EventCounter secondPaints(second->viewport(), QEvent::Paint);
    // Page a2 has no thumbnail, so its full picture must repaint the first strip. The address
    // elsewhere.jpg belongs to neither strip and catches a repaint on every arrival.
    const struct {
        QString url;
        bool firstRepaints;
        bool secondRepaints;
    } cases[] = {
        {base + QStringLiteral("a1_thumb.jpg"), true, false},
        {base + QStringLiteral("a2.jpg"), true, false},
        {base + QStringLiteral("b1_thumb.jpg"), false, true},
        {base + QStringLiteral("elsewhere.jpg"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        firstPaints.count = 0;
        secondPaints.count = 0;
        Q_EMIT core::NetworkImageCache::instance().imageReady(c.url);
        // An update only schedules a paint, so the event loop has to run before the counts are
        // read. Qt may merge several updates into one paint, hence the checks for more than zero.
        ASSERT_TRUE(settle());
        EXPECT_EQ(firstPaints.count > 0, c.firstRepaints);
        EXPECT_EQ(secondPaints.count > 0, c.secondRepaints);
    }
}

} // namespace
} // namespace kv::test
