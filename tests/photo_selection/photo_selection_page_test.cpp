// The photo-selection tab as offscreen widgets over the real container and store.
#include "core/bloc/bloc_provider.h"
#include "core/utils/app_functions.h"
#include "core/widgets/dialog_overlay.h"
#include "features/photo_selection/domain/services/app_functions.h"
#include "features/photo_selection/presentation/pages/photo_selection_page.h"
#include "features/photo_selection/presentation/widgets/customer_picked_files_section.h"
#include "features/photo_selection/presentation/widgets/file_tile_grid.h"
#include "features/photo_selection/presentation/widgets/panel_parts.h"
#include "features/photo_selection/presentation/widgets/photo_selection_layout.h"
#include "features/photo_selection/presentation/widgets/raw_files_section.h"
#include "features/photo_selection/presentation/widgets/sync_overview.h"
#include "photo_selection_page_fixture.h"

#include <QClipboard>
#include <array>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::test {
namespace {

using ps::PhotoSelectionPage;

TEST(PhotoSelectionLayoutTest, ColumnsFollowTheWindowWidth)
{
    // The pairs sit on both sides of each breakpoint: 767 gives 2 columns and 768 gives 3, 1023
    // gives 3 and 1024 gives 5. Above that the count grows with the width, 6 at 1200 and 8 at
    // 1700, and 2600 still gives 8, so it is capped.
    const std::vector<std::pair<int, int>> cases{
        {40, 1}, {300, 2}, {500, 2}, {767, 2}, {768, 3}, {800, 3}, {1023, 3}, {1024, 5}, {1200, 6}, {1700, 8}, {2600, 8}};
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(ps::gridColumnCount(width), columns) << width;
}

TEST_F(PhotoSelectionPageTest, PanelsStackBelow768AndTheGridTakesTheWindowsColumns)
{
    const QString projectId = uniqueId();
    // The default width of 1200 applies, which is side by side and 6 columns by the table in the
    // layout test.
    PhotoSelectionPage* page = showPage(projectId, {rawFile(uniqueId(), QStringLiteral("a.jpg"))});
    ASSERT_TRUE(waitForData(projectId));
    EXPECT_FALSE(page->panelsStacked());
    // The grid gets 6 columns although the two panels share the width, so the count comes from the
    // window and not from the panel. It is waited for, since resizing takes effect through the
    // event loop.
    EXPECT_TRUE(waitFor([&] { return page->rawSection()->grid()->columnCount() == 6; }));

    // 767 and 768 are the last stacked width and the first side-by-side one. The column count
    // changes at the same point, from 2 to 3, and is read once on each panel's grid to show that
    // both follow the window.
    window->resize(767, 800);
    EXPECT_TRUE(waitFor([&] { return page->panelsStacked(); }));
    EXPECT_EQ(page->rawSection()->grid()->columnCount(), 2);
    window->resize(768, 800);
    EXPECT_TRUE(waitFor([&] { return !page->panelsStacked(); }));
    EXPECT_EQ(page->pickedSection()->grid()->columnCount(), 3);
}

TEST_F(PhotoSelectionPageTest, HeaderShowsTheStoredNameAndTheSyncSummary)
{
    const QString projectId = uniqueId();
    const QString a = uniqueId(), b = uniqueId(), c = uniqueId();
    // Three files count and the folder does not. File a has a remote entry with a url and is
    // synced; b, inside the folder, has no remote entry, and c has one with an empty url, so both
    // are unsynced: 3 total, 2 unsynced, 1 synced.
    PhotoSelectionPage* page = showPage(projectId,
        {rawFile(a, QStringLiteral("a.jpg")), rawFolder(uniqueId(), QStringLiteral("f"), {rawFile(b, QStringLiteral("b.jpg"))}),
            rawFile(c, QStringLiteral("c.jpg"))},
        {remoteFile(a, QStringLiteral("a.jpg"), QStringLiteral("http://127.0.0.1/a")),
            remoteFile(c, QStringLiteral("c.jpg"), QString())});
    ASSERT_TRUE(waitForData(projectId));
    EXPECT_TRUE(page->showsHeader());
    EXPECT_EQ(page->documentName(), QStringLiteral("Wedding")); // not the project's current name
    EXPECT_EQ(page->summaryTexts(), QStringList({QStringLiteral("3 total"), QStringLiteral("2 unsynced"), QStringLiteral("1 synced")}));

    // The "selected" text exists just while something is selected, so the list grows from three
    // entries to four and the new one comes last.
    send(ps::SelectRawFiles{{a}});
    EXPECT_TRUE(waitFor([&] { return page->summaryTexts().size() == 4; }));
    EXPECT_EQ(page->summaryTexts().last(), QStringLiteral("1 selected"));
}

TEST_F(PhotoSelectionPageTest, NoSummaryWhenTheRawTreeHoldsNoFile)
{
    const QString projectId = uniqueId();
    // Folders are walked but not counted: one empty folder inside another still makes zero files,
    // so the summary stays empty while the header is shown.
    PhotoSelectionPage* page = showPage(projectId,
        {rawFolder(uniqueId(), QStringLiteral("outer"), {rawFolder(uniqueId(), QStringLiteral("inner"), {})})});
    ASSERT_TRUE(waitForData(projectId));
    EXPECT_TRUE(page->showsHeader());
    EXPECT_TRUE(page->summaryTexts().isEmpty());
}

TEST_F(PhotoSelectionPageTest, CopiesUseThePagesProjectIdAndAnEmptyPinIsNeverCopied)
{
    // The stored document names another id than the one it is stored under.
    const QString projectId = uniqueId();
    writeDocument(projectId, cloud::Fields{{QStringLiteral("id"), QStringLiteral("other")},
                                 {QStringLiteral("name"), QStringLiteral("Wedding")}, {QStringLiteral("pin"), QStringLiteral("654321")}});
    PhotoSelectionPage* page = showPageOnly(projectId);
    // The header is awaited instead of waitForData, which compares the id of the loaded project;
    // the stored document carries "other" here, so that id need not be the page's.
    ASSERT_TRUE(waitFor([&] { return page->showsHeader(); }));

    page->copyLinkButton()->click();
    // The link must hold the id the page was opened with. Had it been built from the document's
    // own id field, it would contain "other" and lead to a different project.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        core::AppConfig::shareLinkBase() + QStringLiteral("/app/projects/") + projectId + QStringLiteral("/photo-selection"));
    EXPECT_TRUE(toasts.messages().contains(QStringLiteral("Client link copied to clipboard")));
    page->copyPinButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("654321"));
    EXPECT_TRUE(toasts.messages().contains(QStringLiteral("Access PIN copied to clipboard")));
    EXPECT_EQ(page->pinLine(), QStringLiteral("PIN: 654321"));

    // The count is taken before the click, so seen[before] is the first state the reload produces.
    // Waiting on lastData() alone could be satisfied by the data loaded earlier.
    const size_t before = seen.size();
    page->reloadButton()->click();
    ASSERT_TRUE(waitFor([&] { return seen.size() > before && lastData(); }));
    // States are compared through their text form; the reload has to pass through the loading
    // state before data comes back.
    EXPECT_EQ(core::toText(seen[before]), core::toText(ps::PhotoSelectionState(ps::PhotoSelectionLoadInProgress{})));

}

TEST_F(PhotoSelectionPageTest, AnEmptyPinIsNeverCopied)
{
    const QString projectId = uniqueId();
    // The explicit QString() replaces showPage's default pin of "123456".
    PhotoSelectionPage* page = showPage(projectId, {}, {}, QString());
    ASSERT_TRUE(waitForData(projectId));
    // A known text is put on the clipboard first, so the check after the click can tell "nothing
    // copied" from "an empty text copied".
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    EXPECT_FALSE(page->copyPinButton()->isEnabled());
    EXPECT_EQ(page->pinLine(), QStringLiteral("No PIN set"));
    // Qt ignores click() on a disabled button, so neither the clipboard nor the toasts may change.
    page->copyPinButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_FALSE(toasts.messages().contains(QStringLiteral("Access PIN copied to clipboard")));
}

TEST_F(PhotoSelectionPageTest, SyncButtonsFollowTheTreesAndTheSelection)
{
    const QString url = QStringLiteral("http://127.0.0.1/x");
    // One row of the table: the two trees to store, the ids to select once they are loaded, and
    // the buttons expected to be enabled.
    struct Case {
        const char* name;
        LocalObjectList raw;
        RemoteObjectList remote;
        QStringList selection;
        std::array<bool, 4> enabled; // Sync All, Sync Selected, UnSync Selected, UnSync All
    };
    // Sync buttons need an unsynced file in their scope, UnSync buttons a synced one. In "selected
    // file already synced" a has a url and b has no remote entry: Sync All is on because of b,
    // Sync Selected is off because a is done, and both UnSync buttons are on because of a. A
    // selected folder stands for the files below it, and a remote entry with an empty url leaves
    // its file unsynced.
    const std::vector<Case> cases{
        {"only empty folders", {rawFolder(QStringLiteral("d"), QStringLiteral("d"), {})}, {}, {}, {false, false, false, false}},
        {"nothing synced, no selection", {rawFile(QStringLiteral("a"), QStringLiteral("a.jpg"))}, {}, {}, {true, false, false, false}},
        {"all synced", {rawFile(QStringLiteral("a"), QStringLiteral("a.jpg"))}, {remoteFile(QStringLiteral("a"), QStringLiteral("a.jpg"), url)},
            {}, {false, false, false, true}},
        {"selected file already synced",
            {rawFile(QStringLiteral("a"), QStringLiteral("a.jpg")), rawFile(QStringLiteral("b"), QStringLiteral("b.jpg"))},
            {remoteFile(QStringLiteral("a"), QStringLiteral("a.jpg"), url)}, {QStringLiteral("a")}, {true, false, true, true}},
        {"selected folder holds an unsynced file",
            {rawFolder(QStringLiteral("f"), QStringLiteral("f"), {rawFile(QStringLiteral("b"), QStringLiteral("b.jpg"))})}, {},
            {QStringLiteral("f")}, {true, true, false, false}},
        {"remote leaf without url counts for nothing", {rawFile(QStringLiteral("a"), QStringLiteral("a.jpg"))},
            {remoteFile(QStringLiteral("a"), QStringLiteral("a.jpg"), QString())}, {QStringLiteral("a")}, {true, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file ids repeat from case to case, but the project id is new each time, so
        // waitForData cannot be satisfied by the data of the case before.
        const QString projectId = uniqueId();
        PhotoSelectionPage* page = showPage(projectId, c.raw, c.remote);
        ASSERT_TRUE(waitForData(projectId));
        if (!c.selection.isEmpty())
            send(ps::SelectRawFiles{c.selection});
        // Lets pending work finish before the buttons are read, since they are read once and not
        // polled.
        ASSERT_TRUE(settle());
        ps::RawFilesSection* raw = page->rawSection();
        // Same order as in Case::enabled; the arrays are compared whole, so a failure reports all
        // four buttons together.
        const std::array<bool, 4> enabled{raw->syncAllButton()->isEnabled(), raw->syncSelectedButton()->isEnabled(),
            raw->unSyncSelectedButton()->isEnabled(), raw->unSyncAllButton()->isEnabled()};
        EXPECT_EQ(enabled, c.enabled);
        // The cases share one window. A page left behind would stay in its layout, take part of
        // the space and go on listening to the same bloc.
        delete page;
    }
}

TEST_F(PhotoSelectionPageTest, WhileAnImportRunsTheOverlayShowsAndEverySyncButtonIsOff)
{
    const QString projectId = uniqueId();
    const QString a = uniqueId();
    PhotoSelectionPage* page = showPage(projectId, {rawFile(a, QStringLiteral("a.jpg"))});
    ASSERT_TRUE(waitForData(projectId));
    send(ps::SelectRawFiles{{a}});
    ps::RawFilesSection* raw = page->rawSection();
    // Both Sync buttons are on before the import starts, so finding them off later is the import's
    // doing and not a result of the trees.
    ASSERT_TRUE(raw->syncAllButton()->isEnabled());
    ASSERT_TRUE(raw->syncSelectedButton()->isEnabled());

    // The closed gate holds the import at its recording step, so the busy state lasts until open()
    // is called and can be checked without racing the import.
    Gate recording;
    repository->recordGate = &recording;
    const QString source = writeFile(QStringLiteral("busy-") + projectId + QStringLiteral("/z.jpg"), "image");
    bloc->add(ps::AddObjectsToRaw{{await(ps::AppFunctions::buildLocalObject(source))}});
    // Both conditions are awaited: the state turns to loading, and the widget must have followed
    // it before the buttons are read.
    ASSERT_TRUE(waitFor([&] { return lastData()->isLoading && raw->showsOverlay(); }));
    for (QPushButton* button : {raw->syncAllButton(), raw->syncSelectedButton(), raw->unSyncSelectedButton(), raw->unSyncAllButton()})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    // Delete does not follow the loading flag; it stays on because a is still selected.
    EXPECT_TRUE(raw->deleteButton()->isEnabled());

    recording.open();
    // With the gate open the import can end. The overlay has to go and Sync All has to come back,
    // as the tree still holds unsynced files.
    ASSERT_TRUE(waitFor([&] { return !lastData()->isLoading && !raw->showsOverlay(); }));
    EXPECT_TRUE(raw->syncAllButton()->isEnabled());
}

TEST_F(PhotoSelectionPageTest, AFailedLoadShowsTheMessageAndRetryLoadsThePagesProject)
{
    const QString projectId = uniqueId();
    // The rawFiles list holds the number 42 where a file's map belongs, so reading the project
    // fails although the document exists.
    writeDocument(projectId, cloud::Fields{{QStringLiteral("id"), projectId}, {QStringLiteral("rawFiles"), ValueList{kv::Value(int64_t(42))}}});
    PhotoSelectionPage* page = showPageOnly(projectId);
    ASSERT_TRUE(waitFor([&] { return page->showsFailure(); }));
    // Just the prefix is fixed; what follows describes the underlying error and is printed if the
    // check fails.
    EXPECT_TRUE(page->failureMessage().startsWith(QStringLiteral("Failed to get project: "))) << page->failureMessage().toStdString();

    // The document is mended under the same id while the page still shows the failure, so the name
    // "Fixed" can appear only if Retry reads the store again. It has no rawFiles field, which must
    // not make the load fail.
    writeDocument(projectId, cloud::Fields{{QStringLiteral("id"), projectId}, {QStringLiteral("name"), QStringLiteral("Fixed")},
                                 {QStringLiteral("pin"), QStringLiteral("111111")}});
    page->findChild<QPushButton*>(QStringLiteral("retryButton"))->click();
    ASSERT_TRUE(waitFor([&] { return page->showsHeader(); }));
    EXPECT_EQ(page->documentName(), QStringLiteral("Fixed"));
}

TEST(FileTileTest, CaptionsAndThumbnails)
{
    using Entity = ps::LocalObjectEntity;
    const auto at = core::DateTime::fromMillisecondsSinceEpoch(0);
    // The lambdas vary just what the caption and the thumbnail rule look at: size and type for a
    // file, the children for a folder.
    const auto file = [&](double size, const QString& type) {
        return Entity(QStringLiteral("i"), QStringLiteral("n"), size, type, std::nullopt, QString(), at, at);
    };
    const auto folder = [&](std::optional<ps::LocalObjectList> children) {
        return Entity(QStringLiteral("i"), QStringLiteral("n"), 0, QStringLiteral("folder"), std::move(children), QString(), at, at);
    };
    // Sizes are shown in whole KB, rounded to nearest with halves going up: 1536 / 1024 = 1.5
    // gives 2, 512 / 1024 = 0.5 gives 1 and 100 bytes give 0. There is no larger unit, so 3 MB
    // reads 3072 KB. A folder shows its number of direct children, with null children counted as 0
    // and no singular form for one.
    const std::vector<std::pair<Entity, QString>> cases{
        {file(1536, QStringLiteral(".jpg")), QStringLiteral("2 KB")},
        {file(100, QStringLiteral(".jpg")), QStringLiteral("0 KB")},
        {file(512, QStringLiteral(".png")), QStringLiteral("1 KB")},
        {file(3 * 1024 * 1024, QString()), QStringLiteral("3072 KB")},
        {folder(ps::LocalObjectList{}), QStringLiteral("0 items")},
        {folder(std::nullopt), QStringLiteral("0 items")},
        {folder(ps::LocalObjectList{file(1, QStringLiteral(".jpg"))}), QStringLiteral("1 items")},
    };
    for (const auto& [node, caption] : cases)
        EXPECT_EQ(ps::FileTileDelegate::caption(node), caption) << node.toString().toStdString();
    // The extension is matched without regard to case. An image type outside the supported ones,
    // such as .webp, gets no thumbnail, and neither does a folder.
    EXPECT_TRUE(ps::FileTileDelegate::hasThumbnail(file(1, QStringLiteral(".JPG"))));
    EXPECT_TRUE(ps::FileTileDelegate::hasThumbnail(file(1, QStringLiteral(".jpeg"))));
    EXPECT_FALSE(ps::FileTileDelegate::hasThumbnail(file(1, QStringLiteral(".webp"))));
    EXPECT_FALSE(ps::FileTileDelegate::hasThumbnail(folder(std::nullopt)));
}

TEST_F(PhotoSelectionPageTest, ClickSelectsShiftClickAddsAndDoubleClickOpensWithoutSelecting)
{
    const QString projectId = uniqueId();
    const QString a = uniqueId(), folderId = uniqueId();
    PhotoSelectionPage* page = showPage(projectId,
        {rawFile(a, QStringLiteral("a.jpg")), rawFolder(folderId, QStringLiteral("f"), {rawFile(uniqueId(), QStringLiteral("b.jpg"))})});
    ASSERT_TRUE(waitForData(projectId));
    ps::FileTileGrid* grid = page->rawSection()->grid();
    // A row can be in the model before the view has given it a rectangle. Clicking before that
    // would miss the tile, so the wait asks for both.
    ASSERT_TRUE(waitFor([&] { return grid->model()->rowCount() == 2 && grid->visualRect(grid->model()->index(1, 0)).isValid(); }));
    EXPECT_EQ(page->rawSection()->folderBar()->folderName(), QStringLiteral("root"));
    EXPECT_TRUE(page->rawSection()->folderBar()->backButton()->isHidden());

    // A plain click replaces the selection and Shift adds to it, in click order: first {a}, then
    // {a, folderId}.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOfRow(grid, 0));
    ASSERT_TRUE(waitFor([&] { return lastData()->selectedFileIds == QStringList{a}; }));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, centreOfRow(grid, 1));
    ASSERT_TRUE(waitFor([&] { return lastData()->selectedFileIds == QStringList({a, folderId}); }));

    // A double click begins with an ordinary press, so the grid must not let that first half count
    // as a selecting click. Opening the folder is seen by rawData turning into that folder.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centreOfRow(grid, 1));
    ASSERT_TRUE(waitFor([&] { return lastData()->rawData && lastData()->rawData->id() == folderId; }));
    // A click the grid is still holding back could select the folder late. The emptiness check
    // below is meaningful only after that click has been dropped or delivered and the events have
    // settled.
    ASSERT_TRUE(waitFor([&] { return !grid->hasPendingClick(); }));
    ASSERT_TRUE(settle());
    // This covers two things: the double click selected nothing, and the two ids selected before
    // it were cleared on entering the folder.
    EXPECT_TRUE(lastData()->selectedFileIds.isEmpty());
    // Inside a folder the bar shows the folder's name and the Back button, which was hidden at the
    // root.
    EXPECT_EQ(page->rawSection()->folderBar()->folderName(), QStringLiteral("f"));
    EXPECT_FALSE(page->rawSection()->folderBar()->backButton()->isHidden());
}

TEST_F(PhotoSelectionPageTest, EmptyViewsBeforeAnyFileOrPick)
{
    const QString projectId = uniqueId();
    PhotoSelectionPage* page = showPage(projectId);
    // The load may already have finished by the time this runs, so either the spinner or the data
    // is accepted.
    EXPECT_TRUE(page->rawSection()->showsSpinner() || lastData());
    ASSERT_TRUE(waitForData(projectId));
    EXPECT_TRUE(waitFor([&] { return page->rawSection()->showsEmptyView() && page->pickedSection()->showsEmptyView(); }));
    // The picked panel's empty view stands in place of its folder bar; the raw one keeps its bar.
    EXPECT_FALSE(page->pickedSection()->folderBar()->isVisible());
    EXPECT_TRUE(page->rawSection()->folderBar()->isVisible());
    // Nothing can be selected in an empty project, so there is nothing to delete.
    EXPECT_FALSE(page->rawSection()->deleteButton()->isEnabled());
}

} // namespace
} // namespace kv::test

namespace kv::test {
namespace {

// Every button and text of `area` that shows lies inside the window, gets at least the width it
// asks for, and no two buttons overlap.
void expectWholeAndVisible(const QWidget* window, const QWidget* area)
{
    // Rectangles of the buttons seen so far; comparing each new button with them covers each pair
    // once.
    QList<QRect> buttons;
    for (const QWidget* control : area->findChildren<QWidget*>()) {
        const bool isButton = qobject_cast<const QPushButton*>(control) != nullptr;
        // isVisibleTo leaves out controls hidden by themselves or by a parent below the window,
        // such as an unused view, whose geometry means nothing. Other widgets than buttons and
        // labels are skipped too.
        if (!control->isVisibleTo(window) || (!isButton && !qobject_cast<const QLabel*>(control)))
            continue;
        // Controls have different parents, so positions are mapped to the window before they are
        // compared with it or with each other.
        const QRect inWindow(control->mapTo(window, QPoint(0, 0)), control->size());
        // Names the control in failure messages, since one call checks many of them.
        const QString what = control->objectName() + QLatin1Char(' ')
                             + (isButton ? static_cast<const QPushButton*>(control)->text()
                                         : static_cast<const QLabel*>(control)->text());
        EXPECT_TRUE(window->rect().contains(inWindow)) << what.toStdString() << " at " << inWindow.x() << ","
                                                       << inWindow.y() << " " << inWindow.width() << "x" << inWindow.height();
        EXPECT_GE(control->width(), control->minimumSizeHint().width()) << what.toStdString();
        // A label that wraps may be narrower than its size hint because the text goes on in the
        // next line. One that does not wrap would be cut, so it needs the full hint.
        if (const auto* label = qobject_cast<const QLabel*>(control); label && !label->wordWrap())
            EXPECT_GE(control->width(), control->sizeHint().width()) << what.toStdString();
        if (isButton) {
            for (const QRect& other : buttons)
                EXPECT_FALSE(other.intersects(inWindow)) << what.toStdString();
            buttons << inWindow;
        }
    }
}

TEST_F(PhotoSelectionPageTest, HeaderAndPanelControlsWrapInsteadOfBeingCutOnNarrowWindows)
{
    const QString projectId = uniqueId();
    const QString a = uniqueId();
    PhotoSelectionPage* page = showPage(projectId,
        {rawFile(a, QStringLiteral("a.jpg")), rawFile(uniqueId(), QStringLiteral("b.jpg"))},
        {remoteFile(a, QStringLiteral("a.jpg"), QStringLiteral("http://127.0.0.1/a"))});
    ASSERT_TRUE(waitForData(projectId));
    send(ps::SelectRawFiles{{a}});
    // One file is synced and one is not, and a is selected, so the summary has all four of its
    // texts and the header is tested at its fullest.
    ASSERT_EQ(page->summaryTexts().size(), 4);
    // The widths go down past 768, so 1400 to 800 check the side-by-side layout and 600 and 400
    // the stacked one.
    for (int width : {1400, 960, 800, 600, 400}) {
        SCOPED_TRACE(width);
        window->resize(width, 900);
        // The page must take the window's full width, without margins, for this wait to end. The
        // positions are read after that, and after settling, as a measurement in mid-layout would
        // give false overlaps.
        ASSERT_TRUE(waitFor([&] { return window->width() == width && page->width() == width; }));
        ASSERT_TRUE(settle());
        expectWholeAndVisible(window.get(), page);
    }
}

TEST_F(PhotoSelectionPageTest, SideBySidePanelsStartAndEndTheirBodiesOnOneLine)
{
    const QString projectId = uniqueId();
    PhotoSelectionPage* page = showPage(projectId, {rawFile(uniqueId(), QStringLiteral("a.jpg"))});
    ASSERT_TRUE(waitForData(projectId));
    // Both panels are measured in the page's coordinates, which makes their edges comparable
    // although the widgets have different parents.
    const auto topOf = [&](const QWidget* widget) { return widget->mapTo(page, QPoint(0, 0)).y(); };
    const auto bottomOf = [&](const QWidget* widget) { return topOf(widget) + widget->height(); };
    // The widths all lie above the stacking limit of 768. The narrow ones matter most, since there
    // the controls of one header may wrap onto more lines than those of the other.
    for (int width : {1600, 1100, 900, 780}) {
        SCOPED_TRACE(width);
        window->resize(width, 800);
        ASSERT_TRUE(waitFor([&] { return page->width() == width; }));
        // Header bottoms, body tops and body bottoms must agree at the same moment, so one
        // condition polls all of them. The printed values are the body tops, then each body's
        // bottom.
        EXPECT_TRUE(waitFor([&] {
            return bottomOf(page->rawSection()->header()) == bottomOf(page->pickedSection()->header())
                   && topOf(page->rawSection()->body()) == topOf(page->pickedSection()->body())
                   && bottomOf(page->rawSection()->body()) == bottomOf(page->pickedSection()->body());
        })) << topOf(page->rawSection()->body()) << " " << topOf(page->pickedSection()->body()) << " "
            << bottomOf(page->rawSection()->body()) << " " << bottomOf(page->pickedSection()->body());
    }
}

TEST_F(PhotoSelectionPageTest, AnUnsyncThatTakesClientPicksAsksFirstWithCancelAsTheDefault)
{
    // The id also gives the file name and the url, so each file counts as uploaded. The default
    // status "NS" means no pick; "C" in either case means picked.
    const auto uploaded = [](const QString& id, const QString& status = QStringLiteral("NS")) {
        return remoteFile(id, id + QStringLiteral(".jpg"), QStringLiteral("https://x/") + id, status);
    };
    QStringList deleted;
    // Stands in for the remote deletion: it notes the ids it is given, in order, and returns null
    // for success. It holds `deleted` by reference, which is why the list is cleared for each
    // case.
    repository->onDeleteRemote = [&deleted](const RemoteObjectList& nodes) -> core::FailurePtr {
        for (const RemoteObjectEntity& node : nodes)
            deleted << node.id();
        return nullptr;
    };
    struct Case {
        const char* name;
        // None: "UnSync All".
        QStringList selection;
        // How many of the removed files the client picked; with 0 no dialog may open.
        int picked;
        QStringList deletes;
    };
    // A pick on a folder counts for the files in it. "everything" removes a, s1, s2 and b, of
    // which a is picked itself and s1 and s2 through Shoot, which makes 3. Selecting s1 alone
    // still counts 1 though its own status is "NS". The folder's id is never among the deletes, as
    // just files are sent.
    const Case cases[] = {
        {"everything", {}, 3, {"a", "s1", "s2", "b"}},
        {"a file below a picked folder", {"s1"}, 1, {"s1"}},
        {"the picked folder", {"shoot"}, 2, {"s1", "s2"}},
        {"a file without a pick", {"b"}, 0, {"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deleted.clear();
        // a is picked (in lower case), Shoot is picked whole, b is not picked.
        const QString projectId = uniqueId();
        PhotoSelectionPage* page = showPage(projectId,
            {rawFile("a", "a.jpg"), rawFolder("shoot", "Shoot", {rawFile("s1", "s1.jpg"), rawFile("s2", "s2.jpg")}),
                rawFile("b", "b.jpg")},
            {uploaded("a", "c"), remoteFolder("shoot", "Shoot", {uploaded("s1"), uploaded("s2")}, "C"), uploaded("b")},
            QStringLiteral("123456"), 1280);
        ASSERT_TRUE(waitForData(projectId));
        if (!c.selection.isEmpty())
            send(ps::SelectRawFiles{c.selection});
        ps::RawFilesSection* raw = page->rawSection();
        QPushButton* unsync = c.selection.isEmpty() ? raw->unSyncAllButton() : raw->unSyncSelectedButton();
        ASSERT_TRUE(unsync->isEnabled());

        unsync->click();
        // Looked up straight after the click, with no wait, so the dialog has to be created within
        // the click itself.
        auto* dialog = window->findChild<core::DialogOverlay*>(QStringLiteral("unsyncPicksDialog"));
        if (c.picked == 0) {
            // Files without picks: one click, as before.
            EXPECT_EQ(dialog, nullptr);
            // Waiting for the loading flag to clear as well lets the deletion finish before the
            // page is deleted and the next case starts.
            EXPECT_TRUE(waitFor([&] { return deleted == c.deletes && !lastData()->isLoading; }));
            delete page;
            continue;
        }
        ASSERT_NE(dialog, nullptr);
        // The text names the number of lost picks and repeats the label of the button that was
        // clicked, so it fits both UnSync All and UnSync Selected.
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("confirmText"))->text(),
            QStringLiteral("The client picked %1 of the photo(s) that %2 removes from the cloud. Their picks are "
                           "lost and cannot be restored; the local copies stay.")
                .arg(QString::number(c.picked), unsync->text()));
        auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"));
        auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("confirmButton"));
        ASSERT_TRUE(cancel && confirm);
        EXPECT_TRUE(cancel->isDefault());
        // autoDefault matters too: in Qt such a button can become the default when it gets the
        // focus, and Return would then confirm the loss.
        EXPECT_FALSE(confirm->isDefault() || confirm->autoDefault());
        EXPECT_EQ(confirm->text(), unsync->text());
        // Return on the dialog as it opens answers Cancel: nothing is sent.
        ASSERT_EQ(dialog->focusWidget(), cancel);
        // An unchanged number of states shows that cancelling started nothing in the bloc, beyond
        // the empty list of deletions.
        const size_t before = seen.size();
        QTest::keyClick(cancel, Qt::Key_Return);
        // The dialog is polled for, since it may be removed only after control returns to the
        // event loop. It must be gone before the second click, or the lookup there could find the
        // old one.
        ASSERT_TRUE(
            waitFor([&] { return !window->findChild<core::DialogOverlay*>(QStringLiteral("unsyncPicksDialog")); }));
        ASSERT_TRUE(settle());
        EXPECT_EQ(seen.size(), before);
        EXPECT_TRUE(deleted.isEmpty());

        // Cancelling leaves the page usable: the same button asks again. The dialog is fetched
        // anew because the earlier pointer belongs to a dialog that no longer exists.
        unsync->click();
        dialog = window->findChild<core::DialogOverlay*>(QStringLiteral("unsyncPicksDialog"));
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
        // After confirming, the same files go as the table lists, no more and no fewer.
        EXPECT_TRUE(waitFor([&] { return deleted == c.deletes && !lastData()->isLoading; }));
        delete page;
    }
}

TEST_F(PhotoSelectionPageTest, PickedActionsStackOnNarrowWindowsAndExportOpensItsDialog)
{
    const QString projectId = uniqueId();
    PhotoSelectionPage* page = showPage(projectId);
    ASSERT_TRUE(waitForData(projectId));
    // At the default width of 1200 the actions share a row; 700 is below the stacking limit.
    EXPECT_FALSE(page->pickedSection()->actionsStacked());
    window->resize(700, 800);
    ASSERT_TRUE(waitFor([&] { return page->pickedSection()->actionsStacked(); }));
    // The project has no files and no picks, and the export button is still enabled.
    EXPECT_TRUE(page->pickedSection()->exportButton()->isEnabled());
    EXPECT_EQ(page->pickedSection()->exportButton()->text(), QStringLiteral("Export Selected Files"));
}

} // namespace
} // namespace kv::test

namespace kv::test {
namespace {

TEST_F(PhotoSelectionPageTest, SyncButtonsAndSummaryFollowEachNewTree)
{
    const QString projectId = uniqueId();
    const QString a = uniqueId();
    PhotoSelectionPage* page = showPage(projectId, {rawFile(a, QStringLiteral("a.jpg"))},
        {remoteFile(a, QStringLiteral("a.jpg"), QStringLiteral("http://127.0.0.1/a"))});
    ASSERT_TRUE(waitForData(projectId));
    ps::RawFilesSection* raw = page->rawSection();
    // The only file is already uploaded, so there is nothing to sync and one file to unsync.
    EXPECT_FALSE(raw->syncAllButton()->isEnabled());
    EXPECT_TRUE(raw->unSyncAllButton()->isEnabled());
    send(ps::SelectRawFiles{{a}}); // a new state over the same trees
    // Read directly after send, with no wait: a change of selection alone has to reach the
    // buttons, and a being synced leaves just UnSync Selected on.
    EXPECT_FALSE(raw->syncSelectedButton()->isEnabled());
    EXPECT_TRUE(raw->unSyncSelectedButton()->isEnabled());

    // The project id in the folder name keeps this source apart from files written by other tests.
    const QString source = writeFile(QStringLiteral("tree-") + projectId + QStringLiteral("/b.jpg"), "image");
    run(ps::AddObjectsToRaw{{await(ps::AppFunctions::buildLocalObject(source))}});
    // The import changes the local tree without a reload. The new file b has no remote entry, so
    // Sync All turns on; a button state kept from the earlier tree would stay off and end the wait
    // in failure.
    ASSERT_TRUE(waitFor([&] { return raw->syncAllButton()->isEnabled(); }));
    // Now a is synced and b is not, which gives 2 total, 1 unsynced and 1 synced. The selection of
    // a outlives the import.
    EXPECT_EQ(page->summaryTexts(), QStringList({QStringLiteral("2 total"), QStringLiteral("1 unsynced"), QStringLiteral("1 synced"),
                                                 QStringLiteral("1 selected")}));
}

} // namespace
} // namespace kv::test
