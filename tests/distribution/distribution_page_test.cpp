// The distribution tab as offscreen widgets over the real container and store.
#include "core/bloc/bloc_provider.h"
#include "core/platform/platform_channels.h"
#include "distribution_bloc_fixture.h"
#include "features/distribution/presentation/pages/distribution_editor_page.h"
#include "features/distribution/presentation/widgets/file_size_text.h"
#include "features/distribution/presentation/widgets/photo_grid_view.h"
#include "features/distribution/presentation/widgets/photo_grid_widget.h"
#include "features/distribution/presentation/widgets/photo_preview_widget.h"
#include "features/distribution/presentation/widgets/photo_upload_widget.h"
#include "file_dialog_player.h"
#include "test_engine.h"
#include "test_window.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace kv::test {
namespace {

using namespace distribution;
using namespace distribution::distribution_event;

// Gives an empty text when no bar is showing, so a comparison fails instead of reading through a
// null label. With several bars in the window, findChild returns the first one it meets, which
// need not be the newest.
QString snackBarText(QWidget* window)
{
    const auto* label = window->findChild<QLabel*>(QStringLiteral("snackBarMessage"));
    return label ? label->text() : QString();
}

// Puts a real window around the bloc of the base fixture, so that tests can drive either side:
// widgets by clicks and keys, the bloc by events. The pages are children of that window.
class DistributionPageTest : public DistributionBlocTest {
protected:
    void SetUp() override
    {
        DistributionBlocTest::SetUp();
        // Needs the bloc, so the base fixture has to be set up first.
        window = windowProviding(bloc);
    }
    void TearDown() override
    {
        // The window takes its pages down with it while the base fixture still stands. In the
        // other order the pages would outlive the base's teardown.
        window.reset();
        DistributionBlocTest::TearDown();
    }

    // Shows the tab of `projectId` and waits for its distribution.
    DistributionEditorPage* showPage(const QString& projectId, int width = 1200)
    {
        // The window owns the page. A test that shows several pages deletes each one itself before
        // the next, and otherwise the page goes with the window.
        auto* page = new DistributionEditorPage(projectId, window.get(), shortWaits());
        window->layout()->addWidget(page);
        window->resize(width, 800);
        window->show();
        // Asks for the project id as well as a loaded state, because in a loop the bloc may still
        // hold the loaded state of the page before. EXPECT rather than ASSERT, since the function
        // returns a value: after a timeout the failure is recorded and the page still comes back.
        EXPECT_TRUE(waitFor(
            [&] { return page->showsLoaded() && loaded(bloc) && loaded(bloc)->distribution.projectId == projectId; }));
        return page;
    }
    // Writes a distribution document as given and shows its tab.
    DistributionEditorPage* showStored(DistributionModel d, int width = 1200)
    {
        // The write is awaited before the page exists, so that the load finds this document.
        await(distributionDocument(d.id).set(d.toMap()));
        return showPage(d.projectId, width);
    }
    // Counts the states the bloc has given out so far. Tests take it before an action and compare
    // the difference, as loading has already added states of its own.
    size_t published() { return statesOf(bloc).size(); }

    // Owns the pages shown in it, so raw page pointers are valid no longer than this.
    std::unique_ptr<QWidget> window;
};

// Each case stores a document and reads the page's texts and rows once it has loaded. Nothing is
// clicked, so what shows follows from the stored fields alone.
TEST_F(DistributionPageTest, StatusRowsAndShareRowFollowThePublishedStateAndTheLink)
{
    // The first three members are the input, the others what the page must show. updateUrl counts
    // only where shareRow is true.
    struct Case {
        const char* name;
        bool published;
        std::optional<QString> shareUrl;
        QString badge, button, status;
        bool shareRow;
        bool updateUrl;
    };
    // The two links differ in scheme and port: 5173 is taken as current, while 5172 brings up the
    // button that updates the link.
    const QString current = QStringLiteral("http://127.0.0.1:5173/app/distributions/d1");
    const QString legacy = QStringLiteral("https://127.0.0.1:5172/app/distributions/d1");
    // The share row needs both a published state and a link: the draft has a link and the second
    // case is live without one, and both hide the row.
    const std::vector<Case> cases{
        {"draft with a stored link", false, current, "Draft", "Publish", "Draft mode", false, false},
        {"live without a link", true, std::nullopt, "Live", "Unpublish", "Live and accessible", false, false},
        {"live with a current link", true, current, "Live", "Unpublish", "Live and accessible", true, false},
        {"live with a former domain's link", true, legacy, "Live", "Unpublish", "Live and accessible", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DistributionModel d = newDistribution(uniqueProjectId("views"));
        d.isPublished = c.published;
        d.shareUrl = c.shareUrl;
        DistributionEditorPage* page = showStored(d);
        EXPECT_EQ(page->statusBadge()->text(), c.badge);
        EXPECT_EQ(page->publishButton()->text(), c.button);
        EXPECT_EQ(page->statusLine()->text(), c.status);
        EXPECT_EQ(page->shareRow()->isVisible(), c.shareRow);
        // Reads the optional link only where the row is expected. The cases with a share row all
        // carry a link, which a new case must keep to.
        if (c.shareRow) {
            EXPECT_EQ(page->shareUrl()->text(), *c.shareUrl);
            EXPECT_EQ(page->updateUrlButton()->isVisible(), c.updateUrl);
            EXPECT_TRUE(page->copyButton()->isVisible());
        }
        // No photos: no count in either card.
        EXPECT_FALSE(page->uploadCountBadge()->isVisible());
        EXPECT_FALSE(page->galleryCountBadge()->isVisible());
        // Leaves the window's layout free for the next case, so that two pages never share its
        // height.
        delete page;
    }
}

// One page goes through three steps in order: the link is renewed, the renewed link is copied,
// then the distribution is unpublished. Copying has to come before the last step, which hides the
// share row.
TEST_F(DistributionPageTest, PublishThenUpdateTheFormerLinkThenCopyIt)
{
    DistributionModel d = newDistribution(uniqueProjectId("share"));
    d.isPublished = true;
    // Ends in the document's own id, since the renewed link is expected to keep that id and change
    // just the port, from 5172 to 5173.
    d.shareUrl = QStringLiteral("http://127.0.0.1:5172/app/distributions/") + d.id;
    DistributionEditorPage* page = showStored(d);
    ASSERT_TRUE(page->updateUrlButton()->isVisible());
    page->updateUrlButton()->click();
    // The button hides once the new link has arrived, so waiting for that makes the text below
    // ready to compare.
    ASSERT_TRUE(waitFor([&] { return !page->updateUrlButton()->isVisible(); }));
    EXPECT_EQ(page->shareUrl()->text(), QStringLiteral("http://127.0.0.1:5173/app/distributions/") + d.id);

    // No wait follows: the clipboard and the message must both be set by the time click() returns.
    page->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), page->shareUrl()->text());
    EXPECT_EQ(snackBarText(window.get()), QStringLiteral("URL copied to clipboard"));

    // The distribution is live here, so the click unpublishes it. The badge is waited for first,
    // then the row and the button are read from the same view.
    page->publishButton()->click();
    ASSERT_TRUE(waitFor([&] { return page->statusBadge()->text() == QStringLiteral("Draft"); }));
    EXPECT_FALSE(page->shareRow()->isVisible());
    EXPECT_EQ(page->publishButton()->text(), QStringLiteral("Publish"));
}

// The selection is made through the bloc and not by clicking a tile, which shows that the bar and
// the grid header follow the state, wherever it was changed.
TEST_F(DistributionPageTest, CountsAndTheSelectionBarFollowThePhotos)
{
    DistributionEditorPage* page = showStored(storedWithPhotos({QStringLiteral("photo_1")}));
    EXPECT_EQ(page->uploadCountBadge()->text(), QStringLiteral("1"));
    // The upload card shows the bare number, the gallery a text whose noun stays plural even for
    // one photo.
    EXPECT_EQ(page->galleryCountBadge()->text(), QStringLiteral("1 photos"));
    EXPECT_FALSE(page->selectionBar()->isVisible());
    EXPECT_FALSE(page->photoGrid()->showsSelectionHeader());

    bloc->add(TogglePhotoSelection{QStringLiteral("photo_1")});
    ASSERT_TRUE(waitFor([&] { return page->selectionBar()->isVisible(); }));
    EXPECT_EQ(page->selectionCount()->text(), QStringLiteral("1 selected"));
    EXPECT_TRUE(page->photoGrid()->showsSelectionHeader());
    EXPECT_EQ(page->photoGrid()->selectionText(), QStringLiteral("1 photos selected"));
}

// Measures the gallery before, during and after a selection, in a wide and a narrow window. Bar
// and upload area must share the card's fixed height of 160, so that the tiles don't jump under
// the pointer.
TEST_F(DistributionPageTest, TheSelectionBarTakesRoomInTheBandWithoutMovingTheGallery)
{
    for (const int width : {1440, 960}) {
        SCOPED_TRACE(width);
        DistributionEditorPage* page = showStored(storedWithPhotos({QStringLiteral("photo_1")}), width);
        // showStored has made the window 800 high. This gives each width its own height, 1440 x
        // 900 and 960 x 640, before anything is measured.
        window->resize(width, width == 1440 ? 900 : 640);
        auto* uploadCard = page->findChild<QWidget*>(QStringLiteral("distributionUploadCard"));
        auto* upload = page->findChild<PhotoUploadWidget*>();
        // Returns the grid's rectangle and that of its first tile, both in page coordinates. The
        // tile catches a shift inside the view, such as scrolling, that leaves the grid itself in
        // place. visualRect answers in viewport coordinates, hence the mapping from the viewport.
        const auto gridPlace = [&] {
            PhotoGridView* view = page->photoGrid()->view();
            const QRect tile = view->visualRect(view->model()->index(0, 0));
            return std::pair(QRect(page->photoGrid()->mapTo(page, QPoint()), page->photoGrid()->size()),
                             QRect(view->viewport()->mapTo(page, tile.topLeft()), tile.size()));
        };
        // A grid without a height would give an empty rectangle as the reference, so the layout
        // must have run and settled before it is taken.
        ASSERT_TRUE(waitFor([&] { return page->photoGrid()->isVisible() && page->photoGrid()->height() > 0; }));
        ASSERT_TRUE(settle());
        const auto before = gridPlace();
        EXPECT_EQ(uploadCard->height(), 160);

        bloc->add(TogglePhotoSelection{QStringLiteral("photo_1")});
        ASSERT_TRUE(waitFor([&] { return page->selectionBar()->isVisible(); }));
        ASSERT_TRUE(settle());
        EXPECT_EQ(gridPlace(), before);
        EXPECT_EQ(uploadCard->height(), 160);
        EXPECT_GE(upload->height(), PhotoUploadWidget::kLeastHeight);
        // Mapped into the card's coordinates, so that it can be compared with the card's own rect
        // and with the upload area.
        const QRect bar(page->selectionBar()->mapTo(uploadCard, QPoint()), page->selectionBar()->size());
        EXPECT_TRUE(uploadCard->rect().contains(bar)) << "the whole bar shows inside the card";
        // QRect::bottom() is top + height - 1: for an upload area over rows 0 to 99 it is 99, and
        // a bar right below starts at 100.
        EXPECT_GE(bar.top(), upload->geometry().bottom()) << "the bar follows the upload area";

        // The same event again takes the photo out of the selection, which hides the bar. The
        // gallery must then be where it was at the start.
        bloc->add(TogglePhotoSelection{QStringLiteral("photo_1")});
        ASSERT_TRUE(waitFor([&] { return !page->selectionBar()->isVisible(); }));
        ASSERT_TRUE(settle());
        EXPECT_EQ(gridPlace(), before);
        delete page;
    }
}

// Two of three photos are selected, in another order than they are stored, and a single click
// removes them. The test answers no dialog in between, so a confirmation step would make it time
// out.
TEST_F(DistributionPageTest, DeleteInTheSelectionBarSendsTheSelectionAtOnce)
{
    const DistributionModel d = storedWithPhotos({QStringLiteral("p_a"), QStringLiteral("p_b"), QStringLiteral("p_c")});
    DistributionEditorPage* page = showPage(d.projectId);
    bloc->add(TogglePhotoSelection{QStringLiteral("p_c")});
    bloc->add(TogglePhotoSelection{QStringLiteral("p_a")});
    ASSERT_TRUE(waitFor([&] { return page->selectionCount()->text() == QStringLiteral("2 selected"); }));
    page->deleteSelectedButton()->click();
    // Waits for all three together: one photo left, the work over and the bar gone. The list is
    // compared after that, so the checks below don't meet a state from halfway.
    ASSERT_TRUE(waitFor([&] {
        return loaded(bloc)->distribution.photos->size() == 1 && !loaded(bloc)->isUploading
            && !page->selectionBar()->isVisible();
    }));
    EXPECT_EQ(loaded(bloc)->distribution.photos->front().id, QStringLiteral("p_b"));
    EXPECT_FALSE(page->selectionBar()->isVisible());
    // Checks the stored document too, as the bloc's state alone wouldn't show that the deletion
    // was written.
    EXPECT_EQ(readBack(d.id).photos->size(), 1);
}

// The pause runs on the virtual clock, so the test decides when it ends. Settling without
// advancing shows that nothing is sent early, and settling after advancing shows that nothing is
// sent twice.
TEST_F(DistributionPageTest, TypingSendsOneUpdatePerFieldAfterItsPause)
{
    const DistributionModel d = storedDistribution("typing");
    DistributionEditorPage* page = showPage(d.projectId);
    ASSERT_TRUE(settle());
    // Taken after settling, so that a late state from loading isn't counted as the result of
    // typing.
    size_t before = published();

    page->nameField()->setFocus();
    // The keys must land behind the stored name: "Distribution" becomes "Distributionabc".
    QTest::keyClicks(page->nameField(), QStringLiteral("abc"));
    EXPECT_TRUE(page->hasPendingEdit());
    ASSERT_TRUE(settle());
    EXPECT_EQ(published(), before);
    // A state that comes meanwhile leaves what is being typed alone.
    bloc->add(TogglePhotoSelection{QStringLiteral("x")});
    // No photo has the id "x", yet the toggle still gives a state. That state carries the old name
    // "Distribution", which must not replace the typed text.
    ASSERT_TRUE(waitFor([&] { return published() == before + 1; }));
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("Distributionabc"));

    clock.advance();
    // One state comes from the toggle above and one from the name update, hence before + 2. Three
    // keys give a single update.
    ASSERT_TRUE(waitFor([&] { return published() == before + 2; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(published(), before + 2);
    EXPECT_EQ(loaded(bloc)->distribution.name, QStringLiteral("Distributionabc"));
    EXPECT_EQ(readBack(d.id).name, QStringLiteral("Distributionabc"));
    EXPECT_FALSE(page->hasPendingEdit());

    // Edits of the two fields within one pause send one event each.
    before = published();
    QTest::keyClicks(page->nameField(), QStringLiteral("!"));
    page->descriptionField()->setFocus();
    QTest::keyClicks(page->descriptionField(), QStringLiteral("Summer"));
    // Both fields are waiting by now, and one advance ends both pauses.
    clock.advance();
    ASSERT_TRUE(waitFor([&] { return published() == before + 2; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(published(), before + 2);
    // Read from the store to show that the two updates don't undo each other: the later one must
    // keep what the earlier one wrote.
    const DistributionModel stored = readBack(d.id);
    EXPECT_EQ(stored.name, QStringLiteral("Distributionabc!"));
    EXPECT_EQ(stored.description, QStringLiteral("Summer"));
}

// A long text must show its beginning both after loading and after editing. The cursor position
// stands for that, because a line edit scrolls to keep its cursor in view.
TEST_F(DistributionPageTest, FieldsShowTheStartOfTheirTextWhileTheUserIsNotInThem)
{
    const QString start = QStringLiteral("Wedding of Ana and Rui");
    DistributionModel d = newDistribution(uniqueProjectId("start"));
    d.description = start + QStringLiteral(", every photo of the ceremony, the dinner and the party until late at night");
    DistributionEditorPage* page = showStored(d, 960);
    QLineEdit* description = page->descriptionField();
    ASSERT_TRUE(waitFor([&] { return description->text() == *d.description; }));
    // QLineEdit::setText leaves the cursor at the end, so 0 means the page has moved it back.
    EXPECT_EQ(description->cursorPosition(), 0) << "as the state sets it";

    description->setFocus();
    ASSERT_TRUE(waitFor([&] { return description->hasFocus(); }));
    // Moves to the end without selecting, so the key adds to the text and brings the cursor away
    // from 0. Otherwise the check after leaving would prove nothing.
    description->end(false);
    QTest::keyClicks(description, QStringLiteral("!"));
    page->nameField()->setFocus();
    ASSERT_TRUE(waitFor([&] { return !description->hasFocus(); }));
    EXPECT_EQ(description->cursorPosition(), 0) << "after the user leaves it";
    EXPECT_TRUE(description->text().startsWith(start));
}

// The clock is not advanced here, so the pause can't be what stores the edit. It has to be handed
// over when the page is destroyed.
TEST_F(DistributionPageTest, LeavingTheTabStoresAnEditStillWaitingForItsPause)
{
    const DistributionModel d = storedDistribution("leaving");
    DistributionEditorPage* page = showPage(d.projectId);
    page->descriptionField()->setFocus();
    QTest::keyClicks(page->descriptionField(), QStringLiteral("Kept"));
    delete page;
    // Closed right after the page is gone: the update sent on the way out must still reach the
    // store, which is why the store is polled and not the bloc.
    bloc->close();
    ASSERT_TRUE(waitFor([&] { return readBack(d.id).description == QStringLiteral("Kept"); }));
    EXPECT_EQ(readBack(d.id).name, QStringLiteral("Distribution"));
}

// An upload whose one file doesn't exist brings the error view. Retry must load the stored
// distribution of the same project again and not start another.
TEST_F(DistributionPageTest, AnErrorReplacesTheViewAndRetryLoadsTheSameProject)
{
    const DistributionModel d = storedDistribution("error");
    DistributionEditorPage* page = showPage(d.projectId);
    // Makes the field differ from the store, so that the last check shows retry filling it from
    // the loaded document.
    page->nameField()->setText(QStringLiteral("typed"));
    bloc->add(UploadPhotos{{file(QStringLiteral("missing.jpg"))}, nullptr});
    ASSERT_TRUE(waitFor([&] { return page->showsError(); }));
    EXPECT_EQ(page->errorMessage()->text(), QStringLiteral("No valid files found to upload"));
    EXPECT_EQ(snackBarText(window.get()), QStringLiteral("No valid files found to upload"));

    page->retryButton()->click();
    ASSERT_TRUE(waitFor([&] { return page->showsLoaded(); }));
    EXPECT_EQ(loaded(bloc)->distribution.id, d.id);
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("Distribution"));
}

// Drives the widget directly, without a page or a bloc. Its height must still be the same after
// switching between its views.
TEST(PhotoUploadWidgetTest, ProgressViewAndPercentage)
{
    struct Case {
        bool uploading;
        double progress;
        bool progressView;
        QString percent;
    };
    // The progress view shows while uploading or while the progress lies strictly between 0 and 1,
    // so 0.0 and 1.0 without an upload show the plain area. Percentages are cut and not rounded:
    // 0.999 gives 99%, so 100% appears only at the end.
    const std::vector<Case> cases{
        {false, 0.0, false, "0%"},  {false, 1.0, false, "100%"}, {false, 0.999, true, "99%"},
        {true, 0.0, true, "0%"},    {true, 1.0, true, "100%"},   {false, 0.51, true, "51%"},
    };
    PhotoUploadWidget area([](const QStringList&) {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        area.showProgress(c.uploading, c.progress);
        EXPECT_EQ(area.showsProgressView(), c.progressView);
        EXPECT_EQ(area.percentText(), c.percent);
    }
    EXPECT_EQ(area.height(), PhotoUploadWidget::kHeight);
}

// The files hold one byte "x", so the choice goes by the name's ending, in capitals or not. A pick
// with no usable file gives the message and no call.
TEST_F(DistributionPageTest, OnlyJpegPngAndWebpFilesAreHandedOn)
{
    QWidget host;
    host.resize(400, 300);
    QStringList received;
    auto* area = new PhotoUploadWidget([&](const QStringList& files) { received = files; }, &host);
    host.show();
    for (const char* name : {"a.gif", "b.heic", "C.JPG", "d.webp", "e.png"})
        writeBytes(file(QString::fromLatin1(name)), "x");

    area->takeFiles({file("a.gif"), file("b.heic")});
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(snackBarText(&host), QStringLiteral("Please select valid image files (JPG, PNG, WebP)"));

    // In a mixed pick the unsuitable file is left out and the others keep the order in which they
    // were picked, with "C.JPG" accepted.
    area->takeFiles({file("e.png"), file("a.gif"), file("C.JPG"), file("d.webp")});
    EXPECT_EQ(received, (QStringList{file("e.png"), file("C.JPG"), file("d.webp")}));
}

TEST_F(DistributionPageTest, FilesDroppedOnTheUploadAreaAreTakenLikePickedOnes)
{
    // Drops reach the application through the window's drop target, as on the desktop.
    QWidget& view = TestEngine::shared().view();
    view.resize(800, 600);
    view.show();
    QStringList received;
    // The area lives in a view shared through TestEngine and its callback writes to a local
    // variable, so it has to be deleted before the test ends.
    auto* area = new PhotoUploadWidget([&](const QStringList& files) { received = files; }, &view);
    area->setGeometry(100, 100, 300, PhotoUploadWidget::kHeight);
    area->show();
    // Messages keep their order, so after one round trip the plug-in has the area's listen.
    await(app::invokeMethod(QStringLiteral("kavisto/device_info"), QStringLiteral("getCpuCount")));
    writeBytes(file("dropped.gif"), "x");
    writeBytes(file("dropped.jpg"), "x");
    // The events keep a pointer to this object, so it must live until the drop has been handled.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file("dropped.gif")), QUrl::fromLocalFile(file("dropped.jpg"))});
    const QPoint inside(150, 150);
    // Sent to the view and not to the area: which widget takes the drop is decided by the
    // position, 50 pixels right of and below the area's corner.
    QDragEnterEvent enter(inside, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    QDropEvent drop(inside, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    // The drop comes back to the area through messages, so the files arrive some time after
    // sendEvent has returned.
    EXPECT_TRUE(waitFor([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QStringList{file("dropped.jpg")});
    delete area;
}

// The store keeps a JPEG copy of every original: what the preview saves is named by its bytes.
TEST_F(DistributionPageTest, DownloadFromThePreviewNamesTheFileAfterWhatItHolds)
{
    TestEngine::shared();
    cloud::Storage storage = cloud::Storage::instanceFor(cloud::CloudApp::options().storageBucket);
    // Writes a picture, uploads it and returns its download address with the bytes of the local
    // file. The upload is awaited before the address is asked for, as the object must exist by
    // then.
    const auto stored = [&](PictureFormat format, const char* suffix) {
        const QString source = file(QStringLiteral("source") + QLatin1String(suffix));
        writePicture(source, 64, 48, format);
        const cloud::StorageReference target =
            storage.ref(QStringLiteral("tests/download/") + uniqueProjectId("d") + QLatin1String(suffix));
        await(target.putFile(source).result());
        QFile read(source);
        EXPECT_TRUE(read.open(QIODevice::ReadOnly));
        return std::pair{await(target.getDownloadURL()), read.readAll()};
    };
    const auto [jpegUrl, jpegBytes] = stored(PictureFormat::jpeg, ".jpg");
    const auto [pngUrl, pngBytes] = stored(PictureFormat::png, ".png");

    struct Case {
        QString name;
        bool png;
        QString saved;
    };
    // An ending that doesn't fit the bytes is replaced ("DSC_0006.png" holding a JPEG becomes
    // "DSC_0006.jpg"), a fitting one stays as written ("kept.JPEG"), and a missing one is added.
    const QList<Case> cases{
        {QStringLiteral("DSC_0006.png"), false, QStringLiteral("DSC_0006.jpg")},
        {QStringLiteral("beach day.webp"), false, QStringLiteral("beach day.jpg")},
        {QStringLiteral("kept.JPEG"), false, QStringLiteral("kept.JPEG")},
        {QStringLiteral("no extension"), false, QStringLiteral("no extension.jpg")},
        {QStringLiteral("logo.jpg"), true, QStringLiteral("logo.png")},
    };
    distribution::DistributionModel d = newDistribution(uniqueProjectId("download"));
    QList<DistributionPhoto> photos;
    for (const Case& c : cases) {
        DistributionPhoto photo;
        photo.id = QStringLiteral("photo_%1").arg(photos.size());
        photo.name = c.name;
        photo.url = c.png ? pngUrl : jpegUrl;
        photo.size = 2048;
        // The same for all photos, the PNG one included, so "logo.png" can't come from the
        // record's type.
        photo.mimeType = QStringLiteral("image/jpeg");
        photo.uploadedAt = core::DateTime::now();
        photos << photo;
    }
    d.photos = makePhotos(photos);
    DistributionEditorPage* page = showStored(d);

    QTemporaryDir folder;
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name.toStdString());
        Q_EMIT page->photoGrid()->openRequested(photos[i]);
        auto* preview = window->findChild<PhotoPreviewWidget*>();
        ASSERT_NE(preview, nullptr);
        // Set up before the click, since the click brings up the dialog this has to answer.
        whenFileDialogShows([&](QFileDialog* dialog) { chooseFolder(dialog, folder.path()); });
        preview->downloadButton()->click();
        const QString told = QStringLiteral("Download: ") + c.name;
        // Bars of earlier cases may still be in the window, so the last one is compared. It tells
        // the photo's own name and not the name it was saved under.
        ASSERT_TRUE(waitFor([&] {
            const QList<QLabel*> bars = window->findChildren<QLabel*>(QStringLiteral("snackBarMessage"));
            return !bars.isEmpty() && bars.last()->text() == told;
        })) << snackBarText(window.get()).toStdString();
        QFile saved(folder.filePath(c.saved));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly))
            << "saved as: " << QDir(folder.path()).entryList(QDir::Files).join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(saved.readAll(), c.png ? pngBytes : jpegBytes);
        // The folder serves all cases. Emptying it keeps the listing printed on a failure to the
        // files of that case.
        saved.remove();
        preview->closeButton()->click();
        // Runs pending deferred deletions now, so that the closed preview is gone before the next
        // case looks one up with findChild.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(PhotoGridRulesTest, FileSizes)
{
    // Units change at 1024, and MB is the largest, so 5 * 1024 MB reads "5120.0MB". One byte below
    // a megabyte is still KB: 1023.999 rounds to "1024.0KB".
    const std::vector<std::pair<int64_t, QString>> cases{
        {0, "0B"},           {1023, "1023B"},        {1024, "1.0KB"},
        {1536, "1.5KB"},     {1048575, "1024.0KB"}, {1048576, "1.0MB"},
        {int64_t(5) * 1024 * 1024 * 1024, "5120.0MB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formatFileSize(bytes), text) << bytes;
}

} // namespace
} // namespace kv::test
