// The album tab offscreen: the real page over the real album container and store.
#include "album_page_fixture.h"

#include "features/digital_album/presentation/widgets/album_card.h"
#include "features/digital_album/presentation/widgets/album_page_strip.h"
#include "features/digital_album/presentation/widgets/create_album_dialog.h"
#include "features/digital_album/presentation/widgets/image_picker_widget.h"
#include "features/digital_album/presentation/widgets/page_detail_dialog.h"
#include "features/digital_album/presentation/widgets/page_strip_view.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QPlainTextEdit>

namespace kv::test {
namespace {

using namespace kv::digital_album;

// Drives the tab through clicks, a drag, wheel turns and the page's own entry points, then
// compares what the page shows with what the store holds. The work is asynchronous, so a test
// waits for a visible result, or calls settle where nothing should happen. Delayed refreshes stay
// parked on the virtual clock until the test moves it on. AddPagesTest, further down, adds helpers
// for upload runs and covers file checks, batches, page numbers, failures, closing the page early
// and the removal of temporary copies.
TEST_F(AlbumPageTest, ShowsLoadingThenTheEmptyViewThenCards)
{
    showPage();
    // Read without a wait, so the page has to start in Loading by itself.
    EXPECT_EQ(page->view(), Page::View::Loading);
    ASSERT_TRUE(waitFor([&] { return page->view() == Page::View::Empty; }));
    createAlbum(QStringLiteral("First"));
    createAlbum(QStringLiteral("Second"));
    // The page was already showing the empty view when the albums were made, so it has to load
    // again to find them.
    page->refreshButton()->click();
    ASSERT_TRUE(waitForAlbums(2));
    AlbumCard* card = page->cardFor(page->albumIdsShown().first());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->objectName(), QStringLiteral("album_") + card->album().id);
    EXPECT_EQ(card->dateText(), QStringLiteral("Today"));
    EXPECT_EQ(card->countText(), QStringLiteral("0 pages"));
    EXPECT_EQ(card->chipText(), QStringLiteral("Draft"));
    EXPECT_EQ(card->buttonLabels(), QStringList({"Add Pages", "Generate"}));
    EXPECT_TRUE(card->strip()->showsPlaceholder());

    // The card stays the same widget when a new state carries the album again.
    page->refreshButton()->click();
    // The old list may still be shown right after the click. Without this wait, waitForAlbums
    // could pass on it and the reload would go untested.
    ASSERT_TRUE(waitFor([&] { return page->view() == Page::View::Loading; }));
    ASSERT_TRUE(waitForAlbums(2));
    EXPECT_EQ(page->cardFor(card->album().id), card);
}

TEST_F(AlbumPageTest, ManyAlbumsGetTheirCardsPassByPassInTheirCells)
{
    for (int i = 0; i < 15; ++i)
        createAlbum(QStringLiteral("Album %1").arg(i));
    showPage();
    ASSERT_TRUE(waitForAlbums(15));
    const QStringList ids = page->albumIdsShown();
    // waitForAlbums counts ids, not cards. Cards are made in later passes, so cardFor can be null
    // for some ids until then.
    ASSERT_TRUE(waitFor([&] { return std::all_of(ids.begin(), ids.end(), [&](const QString& id) { return page->cardFor(id); }); }));
    ASSERT_TRUE(settle());
    // Two columns, row after row in the albums' order, no card over another.
    for (int i = 0; i < ids.size(); ++i) {
        // i % 2 is the column. For i = 5 the card must share its left edge with ids[1], start
        // below ids[3] and be level with ids[4].
        const QRect cell = page->cardFor(ids[i])->geometry();
        EXPECT_EQ(cell.left(), page->cardFor(ids[i % 2])->geometry().left()) << i;
        if (i >= 2)
            EXPECT_GT(cell.top(), page->cardFor(ids[i - 2])->geometry().bottom()) << i;
        if (i % 2 == 1)
            EXPECT_EQ(cell.top(), page->cardFor(ids[i - 1])->geometry().top()) << i;
    }
}

TEST_F(AlbumPageTest, ColumnsAndCellRatioFollowTheWindowWidth)
{
    createAlbum();
    showPage(767);
    ASSERT_TRUE(waitForAlbums(1));
    EXPECT_EQ(page->columnCount(), 1);
    EXPECT_DOUBLE_EQ(page->cellRatio(), 1.4);
    // 768 is the first width with two columns. Only the window is resized, so the change has to
    // reach a page that is already shown.
    window->resize(768, 900);
    EXPECT_TRUE(waitFor([&] { return page->columnCount() == 2; }));
    // Has no wait of its own: the ratio must have changed by the time the column count has.
    EXPECT_DOUBLE_EQ(page->cellRatio(), 1.8);
}

TEST_F(AlbumPageTest, TheCreateButtonLeavesTheListsScrollBarFree)
{
    // Six albums in two columns make three rows, more than a window 640 high can show, so the list
    // has to scroll.
    for (int i = 0; i < 6; ++i)
        createAlbum(QStringLiteral("Album %1").arg(i));
    showPage(960);
    window->resize(960, 640);
    ASSERT_TRUE(waitForAlbums(6));
    const auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("albumScroll"));
    const QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_TRUE(waitFor([&] { return bar->isVisible() && bar->maximum() > 0; }));
    // Bar and button are both mapped to the page, because intersects only makes sense within one
    // coordinate system.
    const QRect barRect(bar->mapTo(page, QPoint(0, 0)), bar->size());
    const QRect fab(page->createButton()->mapTo(page, QPoint(0, 0)), page->createButton()->size());
    EXPECT_FALSE(fab.intersects(barRect)) << "the button covers the scroll bar from x " << fab.left() << " to "
                                          << fab.right() << ", the bar from " << barRect.left();
    // Keeps the button from passing the check above by leaving the page.
    EXPECT_TRUE(page->rect().contains(fab));
}

TEST_F(AlbumPageTest, AFailedStateShowsTheErrorViewAndARedSnackBarAndRetryLoads)
{
    createAlbum();
    showPage();
    ASSERT_TRUE(waitForAlbums(1));
    // Sent straight to the bloc, since no card exists for an unknown album. Only a generation
    // fails, yet the error view takes the place of the whole list.
    bloc->add(album_event::GenerateAlbum{QStringLiteral("no-such-album")});
    ASSERT_TRUE(waitFor([&] { return page->view() == Page::View::Failure; }));
    EXPECT_EQ(page->failureMessage(), QStringLiteral("Album not found for generation"));
    EXPECT_EQ(snackText(window.get()), QStringLiteral("Album not found for generation"));
    EXPECT_EQ(snackColour(window.get()), QStringLiteral("#e57373"));
    QPushButton* retry = buttonIn(page, QStringLiteral("retryButton"));
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(waitForAlbums(1));
}

TEST_F(AlbumPageTest, CreateDialogChecksTheNameAndSendsATrimmedAlbum)
{
    showPage();
    ASSERT_TRUE(waitFor([&] { return page->view() == Page::View::Empty; }));
    page->createButton()->click();
    auto* dialog = qobject_cast<CreateAlbumDialog*>(openDialog(window.get(), QStringLiteral("createAlbumDialog")));
    ASSERT_TRUE(dialog);
    // Six characters as typed but two once trimmed, so the name is refused only if the length is
    // taken after trimming.
    dialog->nameField()->setText(QStringLiteral("  ab  "));
    dialog->createButton()->click();
    EXPECT_EQ(dialog->nameError(), QStringLiteral("Album name must be at least 3 characters"));
    // A refused name leaves the dialog open, so it can be corrected in place.
    EXPECT_TRUE(dialog->isVisible());

    dialog->nameField()->setText(QStringLiteral("  Beach Day  "));
    // Nothing is left of this text once trimmed. It must be stored as no description at all, not
    // as an empty one.
    dialog->descriptionField()->setPlainText(QStringLiteral("   \n  "));
    dialog->createButton()->click();
    // The dialog closes on the click itself, before the album exists.
    EXPECT_FALSE(openDialog(window.get(), QStringLiteral("createAlbumDialog")));
    ASSERT_TRUE(waitForAlbums(1));
    // The success notice waits for the album to be created.
    ASSERT_TRUE(waitFor([&] { return !snackText(window.get()).isEmpty(); }));
    EXPECT_EQ(snackText(window.get()), QStringLiteral("Album \"Beach Day\" created successfully!"));
    const DigitalAlbumEntity album = page->cardFor(page->albumIdsShown().first())->album();
    EXPECT_EQ(album.name, QStringLiteral("Beach Day"));
    EXPECT_EQ(stored(album.id).description, std::nullopt);
}

TEST_F(AlbumPageTest, CardActionsFollowTheStatus)
{
    const QString draft = createAlbum(QStringLiteral("Draft one")).id;
    const QString ready = withStatus(createAlbum(QStringLiteral("Ready one")).id, AlbumStatus::ready).id;
    // Stored as generating with no generation in this process.
    const QString stale = withStatus(createAlbum(QStringLiteral("Stale one")).id, AlbumStatus::generating).id;
    showPage();
    ASSERT_TRUE(waitForAlbums(3));
    // Collects the entries' values instead of their labels, because handleAlbumAction is called
    // with such values, for example "delete".
    auto values = [&](const QString& id) {
        QStringList v;
        for (const MenuEntry& e : page->cardFor(id)->menuEntries())
            v << e.value;
        return v;
    };
    EXPECT_EQ(page->cardFor(draft)->buttonLabels(), QStringList({"Add Pages", "Generate"}));
    EXPECT_EQ(page->cardFor(ready)->buttonLabels(), QStringList({"Add Pages", "Regenerate"}));
    EXPECT_EQ(values(ready), QStringList({"view", "add_pages", "share", "regenerate", "delete"}));
    EXPECT_EQ(page->cardFor(stale)->chipText(), QStringLiteral("Generating"));
    // The chip keeps the stored status, but the button offers Generate so the work can be started
    // again from the card.
    EXPECT_EQ(page->cardFor(stale)->buttonLabels(), QStringList({"Add Pages", "Generate"}));
    EXPECT_EQ(values(stale), QStringList({"view", "add_pages", "generate", "delete"}));

    // Copy PDF URL without a PDF: an orange notice of 2 seconds.
    page->handleAlbumAction(QStringLiteral("copy_pdf_url"), page->cardFor(ready)->album());
    EXPECT_EQ(snackText(window.get()), QStringLiteral("No PDF URL available"));
    EXPECT_EQ(snackColour(window.get()), QStringLiteral("#ff9800"));
}

TEST_F(AlbumPageTest, ConfirmationsSendOnlyWhenConfirmed)
{
    const QString id = createAlbum(QStringLiteral("To go")).id;
    showPage();
    ASSERT_TRUE(waitForAlbums(1));
    const DigitalAlbumEntity album = page->cardFor(id)->album();

    page->handleAlbumAction(QStringLiteral("delete"), album);
    core::DialogOverlay* confirm = openDialog(window.get(), QStringLiteral("deleteDialog"));
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(labelTexts(confirm).contains(QStringLiteral("Are you sure you want to delete 'To go'? This action cannot be undone.")));
    buttonIn(confirm, QStringLiteral("cancelButton"))->click();
    // Cancelling gives no result to wait for, so everything pending is run before the store is
    // read.
    ASSERT_TRUE(settle());
    // stored throws when the album is gone, so the read itself is already the check.
    EXPECT_TRUE(stored(id).id == id);

    page->handleAlbumAction(QStringLiteral("delete"), album);
    buttonIn(openDialog(window.get(), QStringLiteral("deleteDialog")), QStringLiteral("confirmButton"))->click();
    // No wait here: the notice must appear on the confirming click, before the deletion has
    // finished.
    EXPECT_EQ(snackText(window.get()), QStringLiteral("Deleting album..."));
    EXPECT_EQ(snackColour(window.get()), QStringLiteral("#1abc9c"));
    ASSERT_TRUE(waitFor([&] { return page->view() == Page::View::Empty; }));
    // The refresh 500 ms later.
    ASSERT_TRUE(waitFor([&] { return clock.parked() == 1; }));
    // back() is the wait asked for last, the one before the refresh.
    EXPECT_EQ(clock.waits().back(), std::chrono::milliseconds(500));
    clock.advance();
    // The view is Empty both before and after the refresh, so passing through Loading is the only
    // sign here that it was sent.
    ASSERT_TRUE(waitFor([&] { return page->view() == Page::View::Loading; }));
    ASSERT_TRUE(waitFor([&] { return page->view() == Page::View::Empty; }));
}

TEST_F(AlbumPageTest, DeletingAndLeavingSendsNoRefresh)
{
    const QString id = createAlbum().id;
    showPage();
    ASSERT_TRUE(waitForAlbums(1));
    page->handleAlbumAction(QStringLiteral("delete"), page->cardFor(id)->album());
    buttonIn(openDialog(window.get(), QStringLiteral("deleteDialog")), QStringLiteral("confirmButton"))->click();
    // The state was loaded before the deletion too: wait for the list without the album.
    ASSERT_TRUE(waitFor([&] {
        // Null for a state other than Loaded, so those states keep the test waiting.
        const auto* loaded = core::as<album_state::Loaded>(bloc->state());
        return loaded && loaded->albums.isEmpty();
    }));
    ASSERT_TRUE(waitFor([&] { return clock.parked() == 1; }));
    // The deletion's own state reaches its listeners before the page goes.
    ASSERT_TRUE(settle());
    // The page goes while its 500 ms wait is still parked, which is the case under test.
    delete page;
    std::vector<QString> cases;
    // Listening starts only now, so the states of the deletion itself are not recorded.
    bloc->listen([&](const DigitalAlbumState& s) { cases.push_back(core::toText(s)); }, window.get());
    // Releases the parked wait. A refresh sent in spite of the deleted page would reach the
    // listener as a new state and fill the list.
    clock.drain();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(cases.empty());
}

TEST_F(AlbumPageTest, GenerateFromTheCardMakesThePdf)
{
    const QString id = createAlbum(QStringLiteral("Printed")).id;
    addPage(id, pictureUrl(QStringLiteral("g1.jpg")), 1);
    showPage();
    ASSERT_TRUE(waitForAlbums(1));
    // On a draft the status button is the one labelled "Generate"; once the album is ready it
    // reads "Regenerate".
    page->cardFor(id)->statusButton()->click();
    core::DialogOverlay* confirm = openDialog(window.get(), QStringLiteral("generateDialog"));
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(labelTexts(confirm).contains(QStringLiteral("This will generate a PDF version of your digital album with 1 pages.")));
    buttonIn(confirm, QStringLiteral("confirmButton"))->click();
    EXPECT_EQ(snackText(window.get()), QStringLiteral("Generating album..."));
    // The card has to change on the bloc's own state: the test neither clicks refresh nor moves
    // the clock.
    ASSERT_TRUE(waitFor([&] { return page->cardFor(id)->chipText() == QStringLiteral("Ready"); }));
    EXPECT_EQ(page->cardFor(id)->buttonLabels(), QStringList({"Add Pages", "Regenerate"}));
    EXPECT_TRUE(page->cardFor(id)->album().pdfUrl.has_value());
}

TEST_F(AlbumPageTest, StripShowsHintFromTwoPagesAndDropsReorder)
{
    const QString id = createAlbum().id;
    // addPage returns the album with the new page in it, so the last one is the page just added.
    const QString p1 = addPage(id, pictureUrl(QStringLiteral("1.jpg")), 1).pageList().last().id;
    showPage();
    ASSERT_TRUE(waitForAlbums(1));
    // One page is enough to replace the placeholder but too few for the hint, as there is nothing
    // to reorder yet.
    EXPECT_FALSE(page->cardFor(id)->strip()->showsHint());
    EXPECT_FALSE(page->cardFor(id)->strip()->showsPlaceholder());
    const QString p2 = addPage(id, pictureUrl(QStringLiteral("2.jpg")), 2).pageList().last().id;
    const QString p3 = addPage(id, pictureUrl(QStringLiteral("3.jpg")), 3).pageList().last().id;
    page->refreshButton()->click();
    // The card is checked for null first, as the wait may run while there is no card for this
    // album.
    ASSERT_TRUE(waitFor([&] { return page->cardFor(id) && page->cardFor(id)->album().pageList().size() == 3; }));
    EXPECT_TRUE(page->cardFor(id)->strip()->showsHint());

    // Dropping where it was sends nothing.
    page->reorderPages(id, 1, 1);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(snackText(window.get()).isEmpty());

    // p1 dragged to the end over the real strip.
    PageStripView* view = page->cardFor(id)->strip()->view();
    const QRect first = view->visualRect(view->model()->index(0, 0));
    const QRect last = view->visualRect(view->model()->index(2, 0));
    const QPoint start = first.center();
    // A point 4 pixels inside the right edge of the last tile falls in its far half, so the drop
    // goes behind it. Three pages have the slots 0 to 3, and 3 is the end.
    const QPoint end(last.left() + view->tileDelegate()->tileSize().width() - 4, last.center().y());
    EXPECT_EQ(view->dropIndexAt(end), 3);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
    // Built by hand because QTest::mouseMove takes no button. A move has no changed button, hence
    // NoButton, but must report the left one as held to count as a drag.
    QMouseEvent move(QEvent::MouseMove, end, view->viewport()->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, end);
    ASSERT_TRUE(waitFor([&] { return snackText(window.get()) == QStringLiteral("Page order updated"); }));
    // Moving p1 from place 0 to slot 3 gives p2, p3, p1. Store and card are both compared, so
    // neither can be left with the old order.
    EXPECT_EQ(idsOf(stored(id)), QStringList({p2, p3, p1}));
    EXPECT_EQ(idsOf(page->cardFor(id)->album()), QStringList({p2, p3, p1}));
}

TEST_F(AlbumPageTest, ARefusedReorderIsReportedInRed)
{
    const QString id = createAlbum().id;
    addPage(id, pictureUrl(QStringLiteral("r1.jpg")), 1);
    const QString p2 = addPage(id, pictureUrl(QStringLiteral("r2.jpg")), 2).pageList().last().id;
    showPage();
    ASSERT_TRUE(waitFor([&] { return page->cardFor(id) && page->cardFor(id)->album().pageList().size() == 2; }));
    // The page goes behind the container's back, so the store refuses the order the card holds.
    ASSERT_TRUE(await(store.removePageFromAlbum(id, p2)).isValue());
    // Slot 2 is the end of the two pages the card still holds, so this is a real move and not a
    // drop in place, which would send nothing.
    page->reorderPages(id, 0, 2);
    ASSERT_TRUE(waitFor([&] { return !snackText(window.get()).isEmpty(); }));
    EXPECT_EQ(snackText(window.get()), QStringLiteral("Failed to reorder images. Please try again or refresh the page."));
    EXPECT_EQ(snackColour(window.get()), QStringLiteral("#e57373"));
    // The store has one page by now and the card still two, so the refusal has not reloaded the
    // list.
    EXPECT_EQ(page->cardFor(id)->album().pageList().size(), 2); // the order as it was
}

TEST_F(AlbumPageTest, RemovingAPageAsksFirst)
{
    const QString id = createAlbum().id;
    addPage(id, pictureUrl(QStringLiteral("x1.jpg")), 1);
    addPage(id, pictureUrl(QStringLiteral("x2.jpg")), 2);
    showPage();
    ASSERT_TRUE(waitFor([&] { return page->cardFor(id) && page->cardFor(id)->countText() == QStringLiteral("2 pages"); }));
    PageStripView* view = page->cardFor(id)->strip()->view();
    // The remove button is part of the tile the delegate draws, so the click is aimed at the
    // rectangle the delegate gives for it.
    const QRect remove = view->tileDelegate()->removeRect(view->visualRect(view->model()->index(0, 0)));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, remove.center());
    core::DialogOverlay* confirm = openDialog(window.get(), QStringLiteral("removePageDialog"));
    ASSERT_TRUE(confirm);
    buttonIn(confirm, QStringLiteral("cancelButton"))->click();
    ASSERT_TRUE(settle());
    EXPECT_EQ(stored(id).pageList().size(), 2);

    // The same point still holds, because cancelling left the strip as it was.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, remove.center());
    buttonIn(openDialog(window.get(), QStringLiteral("removePageDialog")), QStringLiteral("confirmButton"))->click();
    EXPECT_EQ(snackText(window.get()), QStringLiteral("Removing page..."));
    EXPECT_EQ(snackColour(window.get()), QStringLiteral("#1abc9c"));
    ASSERT_TRUE(waitFor([&] { return page->cardFor(id)->countText() == QStringLiteral("1 pages"); }));
    EXPECT_EQ(stored(id).pageList().size(), 1);
    // With one page left the hint goes away again.
    EXPECT_FALSE(page->cardFor(id)->strip()->showsHint());
}

TEST_F(AlbumPageTest, AWheelPastTheTopRefreshesAndHoldsTheIndicatorFor500Ms)
{
    createAlbum();
    showPage();
    ASSERT_TRUE(waitForAlbums(1));
    std::vector<QString> sent;
    // Registered before the wheel is turned, so the loading state cannot be missed.
    bloc->listen([&](const DigitalAlbumState& s) { sent.push_back(core::toText(s)); }, window.get());
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("albumScroll"));
    // The list is already at its top. A positive y angle scrolls up, so both turns push past the
    // edge.
    for (int i = 0; i < 2; ++i) {
        QWheelEvent wheel(QPointF(50, 50), scroll->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &wheel);
    }
    EXPECT_TRUE(page->showsPullIndicator());
    // Makes sure loading has begun; otherwise waitForAlbums below could pass on the list shown
    // before the wheel was turned.
    ASSERT_TRUE(waitFor([&] { return !sent.empty(); }));
    EXPECT_EQ(sent.front(), QStringLiteral("DigitalAlbumState.loading()"));
    ASSERT_TRUE(waitForAlbums(1));
    // The list is back, but the indicator stays until the parked 500 ms have passed.
    EXPECT_TRUE(page->showsPullIndicator());
    ASSERT_EQ(clock.waits().back(), std::chrono::milliseconds(500));
    clock.advance();
    EXPECT_FALSE(page->showsPullIndicator());
}

TEST_F(AlbumPageTest, PageDetailShowsNumberNameAndSize)
{
    const QString id = createAlbum().id;
    const QString url = pictureUrl(QStringLiteral("d.jpg"));
    // 1024 bytes must read as "1.0 KB".
    await(store.addPageToAlbum({.albumId = id, .imageUrl = url, .order = 1, .fileName = QStringLiteral("page_1.jpg"),
                                .fileSizeBytes = 1024}));
    // Has neither file name nor size, so its details shrink to the page number. Its picture cannot
    // be loaded, which leads to the failure view.
    await(store.addPageToAlbum({.albumId = id, .imageUrl = QStringLiteral("http://127.0.0.1:1/none.jpg"), .order = 2}));
    showPage();
    ASSERT_TRUE(waitForAlbums(1));
    const DigitalAlbumEntity album = page->cardFor(id)->album();
    // The index counts from 0 while the shown number is the page's order, so index 0 gives "Page
    // 1".
    page->openPage(album, 0);
    auto* detail = qobject_cast<PageDetailDialog*>(openDialog(window.get(), QStringLiteral("pageDetailDialog")));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->infoLines(), QStringList({"Page 1", "page_1.jpg", "1.0 KB"}));
    ASSERT_TRUE(waitFor([&] { return detail->showsImage(); }));
    // In its row of the panel's layout the close button keeps its size.
    const auto* close = detail->findChild<QPushButton*>(QStringLiteral("closeButton"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->size(), QSize(40, 40));
    detail->close();
    page->openPage(album, 1);
    detail = qobject_cast<PageDetailDialog*>(openDialog(window.get(), QStringLiteral("pageDetailDialog")));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->infoLines(), QStringList({"Page 2"}));
    ASSERT_TRUE(waitFor([&] { return detail->showsFailure(); }));
}

// Helpers for upload runs. A run starts from handleImageFiles or from a confirmed picker, and its
// progress dialog stays up until the run ends. Results are read from the stored pages and from the
// uploaded objects, since either can exist without the other when something fails.
class AddPagesTest : public AlbumPageTest {
protected:
    // Names count from 0, as in img0.jpg. A second call with the same prefix gives the same paths
    // again, so use another prefix for separate files.
    QStringList pictures(int count, const QString& prefix = QStringLiteral("img"))
    {
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << writePicture(files.filePath(QStringLiteral("%1%2.jpg").arg(prefix).arg(i)), QSize(60, 40));
        return paths;
    }

    // The add-pages panel of a new album on the page shown; none when it did not open.
    ImagePickerWidget* openPickerOfNewAlbum(QString& albumId)
    {
        albumId = createAlbum().id;
        showPage();
        if (!waitForAlbums(1))
            return nullptr;
        page->cardFor(albumId)->addPagesButton()->click();
        return window->findChild<ImagePickerWidget*>();
    }

    // Pages by order with their file names, as stored.
    QStringList storedPages(const QString& albumId)
    {
        QStringList pages;
        const DigitalAlbumEntity album = stored(albumId);
        // A stored page reads like "5:page_5.jpg"; one without a file name ends after the colon.
        for (const AlbumPageEntity& p : album.pageList())
            pages << QStringLiteral("%1:%2").arg(p.order).arg(p.fileName.value_or(QString()));
        return pages;
    }

    // Lists what was uploaded, whether or not a page refers to it, so files left behind by a
    // refused page show up.
    QStringList pageObjects(const QString& albumId)
    {
        return objectNames(albumFolder(albumId) + QStringLiteral("pages"));
    }

    bool waitForRunEnd()
    {
        // True at once when no run has begun, so the caller must know that the dialog is already
        // up.
        return waitFor([&] { return !page->isProgressDialogShown(); });
    }
};

TEST_F(AddPagesTest, PreCheckRefusesTheWholeSelection)
{
    const QString id = createAlbum().id;
    showPage();
    ASSERT_TRUE(waitForAlbums(1));
    const QStringList good = pictures(2);
    // The limit is 10 * 1024 * 1024 = 10485760 bytes; this file is one byte over it.
    const QString big = writePicture(files.filePath("big.jpg"), QSize(20, 20), 10485761);
    // Only a path, as the test writes no such file.
    const QString tiff = files.filePath("scan.tiff");
    // Files are numbered from 1 in the order selected, so the messages name 2 and 3. The two good
    // files around them must not be uploaded either.
    page->handleImageFiles(page->cardFor(id)->album(), {good[0], big, tiff, good[1]});
    core::DialogOverlay* dialog = openDialog(window.get(), QStringLiteral("validationErrorsDialog"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(),
              QStringLiteral("File 2: File too large (max 10MB)\nFile 3: Invalid image format"));
    EXPECT_FALSE(page->isProgressDialogShown());

    // An album that cannot take them: nothing is uploaded either.
    const DigitalAlbumEntity shared = withStatus(id, AlbumStatus::shared);
    dialog->close();
    // Passes the album as just stored, with its shared status, in place of the card's older copy.
    // The files are good, so the refusal comes from the status alone.
    page->handleImageFiles(shared, good);
    dialog = openDialog(window.get(), QStringLiteral("validationErrorsDialog"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(),
              QStringLiteral("Cannot add pages to album in shared status. Album must be in draft or ready status."));
    // Lets an upload started by mistake finish, so that it would show in the listing.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(pageObjects(id).isEmpty());
}

TEST_F(AddPagesTest, BatchesNumberThePagesAfterTheAlbumsOwnAndRefresh)
{
    const QString id = createAlbum().id;
    for (int i = 1; i <= 4; ++i)
        addPage(id, pictureUrl(QStringLiteral("e%1.jpg").arg(i)), i);
    showPage();
    ASSERT_TRUE(waitForAlbums(1));
    // Five files in batches of two run as 2, 2 and 1.
    page->setUploadBatchSize(2);
    std::vector<int> percents;
    page->handleImageFiles(page->cardFor(id)->album(), pictures(5));
    // The dialog must be up when handleImageFiles returns, before the event loop has run.
    ASSERT_TRUE(page->isProgressDialogShown());
    EXPECT_EQ(page->uploadTotal(), 5);
    ASSERT_TRUE(openDialog(window.get(), QStringLiteral("uploadProgressDialog")));
    // The condition also records the percentage each time it finds a new value, so the order of
    // the values can be checked after the run.
    ASSERT_TRUE(waitFor([&] {
        if (percents.empty() || percents.back() != page->uploadPercent())
            percents.push_back(page->uploadPercent());
        return !page->isProgressDialogShown();
    }));
    // Progress may stand still but must not fall from one batch to the next.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(page->uploadPercent(), 100);
    // mid(4) skips the album's own four pages. New ones continue from there, 4 + 1 to 4 + 5, and
    // take their file name from the order: img0.jpg becomes page_5.jpg.
    EXPECT_EQ(storedPages(id).mid(4),
              QStringList({"5:page_5.jpg", "6:page_6.jpg", "7:page_7.jpg", "8:page_8.jpg", "9:page_9.jpg"}));
    ASSERT_TRUE(waitFor([&] { return !snackText(window.get()).isEmpty(); }));
    EXPECT_EQ(snackText(window.get()), QStringLiteral("5 image(s) added successfully!"));
    // The list is read again 500 ms later.
    ASSERT_TRUE(waitFor([&] { return clock.parked() == 1; }));
    clock.advance();
    ASSERT_TRUE(waitFor([&] { return page->view() == Page::View::Loading; }));
    ASSERT_TRUE(waitFor([&] { return page->cardFor(id) && page->cardFor(id)->countText() == QStringLiteral("9 pages"); }));
}

TEST_F(AddPagesTest, AFileThatFailsIsCountedAndLeavesItsOrderUnused)
{
    const QString id = createAlbum().id;
    showPage();
    ASSERT_TRUE(waitForAlbums(1));
    // With one file per batch, the second is not touched until the first is done, which leaves
    // time to remove it.
    page->setUploadBatchSize(1);
    const QStringList paths = pictures(3);
    page->handleImageFiles(page->cardFor(id)->album(), paths);
    // The second file goes before its batch starts.
    QFile::remove(paths[1]);
    ASSERT_TRUE(waitForRunEnd());
    // An order belongs to the file's place in the selection. The third file keeps 3 although the
    // second failed; it does not move up to 2.
    EXPECT_EQ(storedPages(id), QStringList({"1:page_1.jpg", "3:page_3.jpg"}));
    ASSERT_TRUE(waitFor([&] { return !snackText(window.get()).isEmpty(); }));
    EXPECT_EQ(snackText(window.get()), QStringLiteral("2 image(s) uploaded successfully, 1 failed."));
    EXPECT_EQ(snackColour(window.get()), QStringLiteral("#ff9800"));
}

TEST_F(AddPagesTest, RefusedPagesCountAsFailedAndTheirFilesAreDeleted)
{
    const QString id = createAlbum().id;
    showPage();
    ASSERT_TRUE(waitForAlbums(1));
    // Copied while the album is still a draft, so the page's own check lets the files through and
    // the refusal comes from the store.
    const DigitalAlbumEntity asShown = page->cardFor(id)->album();
    // The store's album moved on since the card was drawn.
    withStatus(id, AlbumStatus::generating);
    page->handleImageFiles(asShown, pictures(2));
    ASSERT_TRUE(waitForRunEnd());
    ASSERT_TRUE(waitFor([&] { return snackText(window.get()) == QStringLiteral("No images were uploaded. Please try again."); }));
    EXPECT_TRUE(stored(id).pageList().isEmpty());
    // The files are uploaded before the store refuses their pages, so both the pictures and their
    // thumbnails have to be removed again.
    EXPECT_TRUE(pageObjects(id).isEmpty());
    EXPECT_TRUE(objectNames(albumFolder(id) + QStringLiteral("thumbnails")).isEmpty());
    // Gives a refresh the chance to park its wait before the clock is read.
    ASSERT_TRUE(settle());
    EXPECT_EQ(clock.parked(), 0); // no refresh
}

TEST_F(AddPagesTest, ClosingThePageMidRunStartsNoNewBatchAndShowsNothing)
{
    const QString id = createAlbum().id;
    showPage();
    ASSERT_TRUE(waitForAlbums(1));
    // Three files make three batches, so two have not started when the page is deleted.
    page->setUploadBatchSize(1);
    page->handleImageFiles(page->cardFor(id)->album(), pictures(3));
    delete page;
    // Cleared so that nothing later in the test uses the deleted page.
    page = nullptr;
    // The file under way still becomes a page of the registry's container.
    ASSERT_TRUE(waitFor([&] { return stored(id).pageList().size() == 1; }));
    // The wait above would also pass on the way to three pages. After settling, a second batch
    // would show in the count.
    ASSERT_TRUE(settle());
    EXPECT_EQ(stored(id).pageList().size(), 1);
    EXPECT_EQ(pageObjects(id).size(), 1);
    EXPECT_TRUE(snackText(window.get()).isEmpty());
    EXPECT_FALSE(openDialog(window.get(), QStringLiteral("uploadProgressDialog")));
}

TEST_F(AddPagesTest, ConfirmedPickerSelectionStartsTheRun)
{
    QString id;
    auto* picker = openPickerOfNewAlbum(id);
    ASSERT_TRUE(picker);
    // Hands the files to the picker directly, with no file dialog, and waits until they are
    // processed so that there is a selection to confirm.
    await(picker->processSelectedFiles(pictures(2)));
    picker->confirmButton()->click();
    EXPECT_FALSE(openDialog(window.get(), QStringLiteral("addPagesDialog")));
    // The run may start after the click has returned. Without this wait, waitForRunEnd could pass
    // before it began.
    ASSERT_TRUE(waitFor([&] { return page->isProgressDialogShown(); }));
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(storedPages(id), QStringList({"1:page_1.jpg", "2:page_2.jpg"}));
}

TEST_F(AddPagesTest, ACompressedCopyLastsUntilItsPageIsStoredThenGoes)
{
    // Looks through the system's temporary folder, so the exact count below relies on no other
    // picker keeping copies there at the same time.
    const auto pickedCopies = [] {
        return QDir(QDir::tempPath()).entryList({QStringLiteral("kavisto-picked-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    };
    QString id;
    auto* picker = openPickerOfNewAlbum(id);
    ASSERT_TRUE(picker);
    // Over 1 MiB: the picker shrinks it into a copy of its own.
    await(picker->processSelectedFiles({writePicture(files.filePath(QStringLiteral("large.jpg")), QSize(3000, 2000),
                                                     2 * 1024 * 1024)}));
    // The copy must still exist here, before the selection is confirmed, because the run reads it
    // later.
    ASSERT_EQ(pickedCopies().size(), 1);
    picker->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return page->isProgressDialogShown(); }));
    ASSERT_TRUE(waitForRunEnd());
    // The panel is closed by now, so a stored page shows that the copy outlived it long enough to
    // be uploaded.
    EXPECT_EQ(storedPages(id), QStringList({"1:page_1.jpg"}));
    // The copy may go shortly after the progress dialog, so its removal is waited for. On failure
    // the folders left over are printed.
    ASSERT_TRUE(waitFor([&] { return pickedCopies().isEmpty(); })) << pickedCopies().join(' ').toStdString();
}

} // namespace
} // namespace kv::test
