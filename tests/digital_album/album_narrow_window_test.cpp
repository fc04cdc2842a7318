// The album tab in windows from wide down to phone width: the cards, the strip and every dialog
// of the tab keep their content inside them and their buttons keep their whole text.
#include "album_page_fixture.h"

#include "features/digital_album/presentation/widgets/album_card.h"
#include "features/digital_album/presentation/widgets/album_page_strip.h"
#include "features/digital_album/presentation/widgets/page_detail_dialog.h"
#include "features/digital_album/presentation/widgets/page_strip_view.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace kv::test {
namespace {

using namespace kv::digital_album;

// `widget`'s rectangle in `outer`'s coordinates.
QRect rectIn(const QWidget* widget, const QWidget* outer)
{
    // `mapTo` requires `outer` to be an ancestor of `widget`.
    return QRect(widget->mapTo(outer, QPoint(0, 0)), widget->size());
}

// Every visible button with a label inside `box` shows its whole label and lies inside `box`;
// every visible label without wrapping is as wide as its text.
void expectContentFits(const QWidget* box, const QString& where)
{
    for (const QPushButton* button : box->findChildren<QPushButton*>()) {
        // Asks whether the button would show if `box` did, so parts hidden inside the box are
        // skipped whatever the state of the window around it.
        if (!button->isVisibleTo(box))
            continue;
        EXPECT_TRUE(box->rect().contains(rectIn(button, box)))
            << where.toStdString() << ": button '" << button->text().toStdString() << "' sticks out";
        if (!button->text().isEmpty()) {
            // The size hint has room for the whole label and its padding, so a narrower button
            // would cut the text. Buttons without text are checked for their position alone.
            EXPECT_GE(button->width(), button->sizeHint().width())
                << where.toStdString() << ": button '" << button->text().toStdString() << "' is cut";
        }
    }
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        // A wrapping label may be narrower than its text because it continues on the next line.
        if (!label->isVisibleTo(box) || label->wordWrap() || label->text().isEmpty())
            continue;
        EXPECT_GE(label->width(), label->minimumSizeHint().width())
            << where.toStdString() << ": label '" << label->text().toStdString() << "' is cut";
    }
}

// Adds one check, shared by all dialogs, to the album page's fixture; the parameter is the
// window's width in pixels.
class AlbumNarrowWindowTest : public AlbumPageTest, public ::testing::WithParamInterface<int> {
protected:
    void expectDialogFits(const QString& name, bool thenClose = true)
    {
        core::DialogOverlay* dialog = openDialog(window.get(), name);
        // A missing dialog ends this helper but not the calling test, which goes on to its next
        // dialog.
        ASSERT_TRUE(dialog) << name.toStdString();
        // The panel follows its content through a few rounds of layout requests.
        ASSERT_TRUE(settle());
        const QString where = QStringLiteral("%1 at %2 px").arg(name).arg(GetParam());
        EXPECT_TRUE(window->rect().contains(rectIn(dialog->panel(), window.get())))
            << where.toStdString() << ": the panel " << dialog->panel()->width() << " px wide leaves the window";
        expectContentFits(dialog->panel(), where);
        if (!thenClose)
            return;
        // The dialog has to be gone before the next one is looked up by name: the page detail is
        // opened twice under the same name.
        dialog->close();
        ASSERT_TRUE(settle());
    }
};

TEST_P(AlbumNarrowWindowTest, CardsStripAndDialogsFitTheWindow)
{
    const int width = GetParam();
    // The long name and the eight pages put pressure on the width: the name in the card and the
    // dialogs, the pages in the strip, which has to overflow even in the widest window.
    const QString full = createAlbum(QStringLiteral("Smith and Jones wedding, the whole day")).id;
    for (int i = 1; i <= 8; ++i)
        addPage(full, pictureUrl(QStringLiteral("n%1.jpg").arg(i)), i);
    const QString ready = createAlbum(QStringLiteral("Ready")).id;
    // The picture cannot be fetched from this address, which later gives the page detail a failure
    // to show.
    addPage(ready, QStringLiteral("http://127.0.0.1:1/gone.jpg"), 1);
    withStatus(ready, AlbumStatus::ready);
    showPage(width);
    ASSERT_TRUE(waitFor([&] { return page->view() == Page::View::Albums && page->cardFor(full) && page->cardFor(ready); }));
    // Delivers the layout requests still in the queue, so that the geometry read below is final.
    QCoreApplication::sendPostedEvents();
    // The switch lies exactly at 768: a window of 767 has one column, one of 768 has two.
    EXPECT_EQ(page->columnCount(), width < 768 ? 1 : 2);

    const auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("albumScroll"));
    // Measured against the viewport, because the scroll area's own width may include a scroll bar.
    const QWidget* viewport = scroll->viewport();
    const QString where = QStringLiteral("%1 px").arg(width);
    expectContentFits(page->findChild<QWidget*>(QStringLiteral("albumHeader")), where + QStringLiteral(" header"));
    EXPECT_TRUE(page->rect().contains(rectIn(page->createButton(), page)));
    QList<QRect> cells;
    for (const QString& id : {full, ready}) {
        AlbumCard* card = page->cardFor(id);
        const QRect cell = rectIn(card, viewport);
        EXPECT_GE(cell.left(), 0) << where.toStdString();
        // `QRect::right()` is the last pixel inside, not the one after it: a card 400 wide
        // starting at 0 ends at 399 in a viewport of 400.
        EXPECT_LE(cell.right(), viewport->width() - 1) << where.toStdString() << ": the card runs past the view";
        EXPECT_GE(card->height(), card->minimumSizeHint().height()) << where.toStdString();
        expectContentFits(card, where + QStringLiteral(" card ") + card->album().name);
        cells << cell;
    }
    EXPECT_FALSE(cells[0].intersects(cells[1])) << where.toStdString();

    // The strip stays inside its card and scrolls to its last tile.
    PageStripView* strip = page->cardFor(full)->strip()->view();
    EXPECT_TRUE(page->cardFor(full)->rect().contains(rectIn(strip, page->cardFor(full))));
    // If nothing overflowed, scrolling to the end would prove nothing, so the strip must have
    // somewhere to scroll.
    ASSERT_GT(strip->horizontalScrollBar()->maximum(), 0) << where.toStdString();
    strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
    // Row 7 is the eighth and last page. Its left edge plus the tile's width is the first pixel
    // after the tile, so it may equal the viewport's width.
    const QRect last = strip->visualRect(strip->model()->index(7, 0));
    EXPECT_LE(last.left() + strip->tileDelegate()->tileSize().width(), strip->viewport()->width()) << where.toStdString();

    // A copy, so the steps below do not depend on the card staying as it is.
    const DigitalAlbumEntity album = page->cardFor(full)->album();
    page->showCreateAlbumDialog();
    expectDialogFits(QStringLiteral("createAlbumDialog"));
    page->handleAlbumAction(QStringLiteral("view"), album);
    expectDialogFits(QStringLiteral("albumDetailsDialog"));
    page->handleAlbumAction(QStringLiteral("regenerate"), album);
    expectDialogFits(QStringLiteral("regenerateDialog"));
    page->handleAlbumAction(QStringLiteral("delete"), album);
    expectDialogFits(QStringLiteral("deleteDialog"));
    page->confirmRemovePage(album, 0);
    expectDialogFits(QStringLiteral("removePageDialog"));
    page->showAddPagesDialog(album);
    expectDialogFits(QStringLiteral("addPagesDialog"));
    // The file is never written here; its path is enough to bring up the dialog with the
    // validation errors.
    page->handleImageFiles(album, {files.filePath(QStringLiteral("scan.tiff"))});
    expectDialogFits(QStringLiteral("validationErrorsDialog"));
    // The detail of a page whose picture fails, then of one that loads.
    page->openPage(page->cardFor(ready)->album(), 0);
    auto* detail = qobject_cast<PageDetailDialog*>(openDialog(window.get(), QStringLiteral("pageDetailDialog")));
    ASSERT_TRUE(detail);
    // The detail changes its content once the picture has failed or loaded, so it is measured
    // after that.
    ASSERT_TRUE(waitFor([&] { return detail->showsFailure(); }));
    expectDialogFits(QStringLiteral("pageDetailDialog"));
    page->openPage(album, 0);
    detail = qobject_cast<PageDetailDialog*>(openDialog(window.get(), QStringLiteral("pageDetailDialog")));
    ASSERT_TRUE(detail);
    ASSERT_TRUE(waitFor([&] { return detail->showsImage(); }));
    expectDialogFits(QStringLiteral("pageDetailDialog"));

    // The progress dialog is measured while it is open and then left to close itself. Waiting for
    // that keeps the upload from outliving the test.
    page->setUploadBatchSize(1);
    page->handleImageFiles(album, {writePicture(files.filePath(QStringLiteral("one.jpg")), QSize(60, 40))});
    expectDialogFits(QStringLiteral("uploadProgressDialog"), false);
    ASSERT_TRUE(waitFor([&] { return !page->isProgressDialogShown(); }));
}

// The sizes a studio's window has: the create dialog shows its whole form, the Project box
// included, without scrolling, also where 60 % of the window's height would be too little.
class AlbumWindowSizeTest : public AlbumPageTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(AlbumWindowSizeTest, TheCreateDialogShowsItsWholeFormWithoutScrolling)
{
    const QSize size = GetParam();
    showPage(size.width());
    // `showPage` takes a width alone; this sets the height as well, which is what matters for
    // scrolling here.
    window->resize(size);
    // The test's project is new and has no albums, so the page settles on its empty view.
    ASSERT_TRUE(waitFor([&] { return page->view() == Page::View::Empty; }));
    page->showCreateAlbumDialog();
    core::DialogOverlay* dialog = openDialog(window.get(), QStringLiteral("createAlbumDialog"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(settle());
    const QString where = QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
    const QScrollArea* scroll = dialog->contentScroll();
    // A scroll bar's maximum is the distance left to scroll, so 0 means the whole form fits. At a
    // height of 600, sixty percent would leave 360 px.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0)
        << where.toStdString() << ": the form scrolls by " << scroll->verticalScrollBar()->maximum() << " px in a panel "
        << dialog->panel()->height() << " px high";
    const QWidget* project = dialog->findChild<QWidget*>(QStringLiteral("projectInfo"));
    ASSERT_TRUE(project);
    EXPECT_TRUE(scroll->viewport()->rect().contains(rectIn(project, scroll->viewport())))
        << where.toStdString() << ": the Project box is cut";
    EXPECT_TRUE(window->rect().contains(rectIn(dialog->panel(), window.get()))) << where.toStdString();
    expectContentFits(dialog->panel(), where);
}

// At these sizes an album card's buttons keep their height and their whole label, and the cards
// of one row share their height however much each holds.
TEST_P(AlbumWindowSizeTest, CardButtonsKeepTheirSizeAndARowsCardsShareTheirHeight)
{
    const QSize size = GetParam();
    // Goes to the store directly because the fixture's `createAlbum` passes no description. This
    // card gets a description and five pages, the other neither, so their contents differ in
    // height as much as possible.
    const auto described = await(store.createAlbum(projectId, QStringLiteral("Smith and Jones wedding, the whole day"),
                                                   QStringLiteral("Ceremony, portraits and the evening party at the lake house")));
    ASSERT_FALSE(described.isFailure());
    const QString full = described.value().id;
    for (int i = 1; i <= 5; ++i)
        addPage(full, pictureUrl(QStringLiteral("w%1.jpg").arg(i)), i);
    const QString empty = createAlbum(QStringLiteral("Ready")).id;
    withStatus(empty, AlbumStatus::ready);
    showPage(size.width());
    window->resize(size);
    ASSERT_TRUE(waitFor([&] { return page->view() == Page::View::Albums && page->cardFor(full) && page->cardFor(empty); }));
    ASSERT_TRUE(settle());
    const QString where = QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
    for (const QString& id : {full, empty}) {
        AlbumCard* card = page->cardFor(id);
        for (const QString& label : card->buttonLabels()) {
            const QPushButton* button = nullptr;
            for (const QPushButton* b : card->findChildren<QPushButton*>()) {
                // Several buttons may carry the same text, so hidden ones are passed over; a label
                // without a visible button fails below.
                if (b->text() == label && b->isVisibleTo(card))
                    button = b;
            }
            ASSERT_TRUE(button) << label.toStdString();
            EXPECT_EQ(button->height(), 40) << where.toStdString() << ": '" << label.toStdString() << "'";
            EXPECT_GE(button->width(), button->sizeHint().width()) << where.toStdString() << ": '" << label.toStdString() << "' is cut";
        }
        expectContentFits(card, where + QStringLiteral(" card ") + card->album().name);
    }
    // The second button depends on the album's status: a ready album offers to regenerate, one
    // never generated offers to generate.
    EXPECT_EQ(page->cardFor(full)->buttonLabels(), (QStringList{QStringLiteral("Add Pages"), QStringLiteral("Generate")}));
    EXPECT_EQ(page->cardFor(empty)->buttonLabels(), (QStringList{QStringLiteral("Add Pages"), QStringLiteral("Regenerate")}));
    const QRect a = page->cardFor(full)->geometry();
    const QRect b = page->cardFor(empty)->geometry();
    // The same top edge shows that both cards stand in one row, without which comparing their
    // heights would mean nothing.
    EXPECT_EQ(a.top(), b.top()) << where.toStdString();
    EXPECT_EQ(a.height(), b.height()) << where.toStdString() << ": the cards of one row differ in height";
}

// Test names may hold just letters, digits and underscores, so the size is written as `1280x800`.
INSTANTIATE_TEST_SUITE_P(Windows, AlbumWindowSizeTest, ::testing::Values(QSize(1280, 800), QSize(960, 640), QSize(1024, 600)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

// 768 and 767 stand on either side of the change from two columns to one.
INSTANTIATE_TEST_SUITE_P(Widths, AlbumNarrowWindowTest, ::testing::Values(1280, 900, 768, 767, 640, 520, 400),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "px"; });

} // namespace
} // namespace kv::test
