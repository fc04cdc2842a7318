// The gallery section: upload runs over real files into the real store, titles, filters,
// editing and deleting by id, runs that outlive their section, and the grid's layout.
#include "portfolio_sections_fixture.h"

#include "core/cloud/storage.h"
#include "core/platform/standard_directories.h"
#include "core/theme/app_theme.h"
#include "features/portfolio/presentation/sections/gallery_item_editor_dialog.h"
#include "features/portfolio/presentation/sections/gallery_management_widget.h"
#include "features/portfolio/presentation/bloc/gallery_upload_runs.h"
#include "features/portfolio/presentation/sections/gallery_view.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QToolButton>

namespace kv::test {
namespace {

using namespace kv::portfolio;

// A one-pixel GIF: the compressor leaves GIFs as they are.
const QByteArray kGif = QByteArray::fromHex("474946383961010001008000"
                                            "00ffffff00000021f90401000000002c00000000010001000002024401003b");

// Fixture for the gallery tests. It makes real picture files in its own temporary folder, builds
// gallery items and lists what a portfolio's gallery folder holds in cloud storage. The storage
// paths contain userId, so it has to be set before storedObjects is called.
class PortfolioGallerySectionTest : public PortfolioSectionsTest {
protected:
    // A failed save is reported with EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value. The path is returned either way.
    QString picture(const QString& name, QSize size = QSize(1600, 1000))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // The QFile closes when the function returns, which flushes the bytes, so the caller gets the
    // path of a complete file.
    QString gif(const QString& name)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kGif);
        return path;
    }
    // Returns the objects directly in the gallery folder. Subfolders would come back as prefixes
    // and are not counted.
    QList<cloud::StorageReference> storedObjects(const QString& portfolioId) const
    {
        const cloud::ListResult listed =
            await(cloud::Storage::instance().ref(QStringLiteral("portfolios/%1/%2/gallery").arg(userId, portfolioId)).listAll());
        return QList<cloud::StorageReference>(listed.items.begin(), listed.items.end());
    }
    // Copies the compressor left under the temporary folder with that name.
    static int leftCopies(const QString& name)
    {
        const QString temporary = await(app::StandardDirectories::temporaryDirectory());
        int found = 0;
        // Without the Subdirectories flag only folders directly under the temporary directory are
        // visited.
        QDirIterator it(temporary, {QStringLiteral("kavisto-compressed-*")}, QDir::Dirs);
        // next() both advances and returns the folder, so it is called once per round. The bool
        // from exists adds 0 or 1.
        while (it.hasNext())
            found += QFile::exists(it.next() + QLatin1Char('/') + name);
        return found;
    }
    // The title is built from the id, "p2" giving "Title p2", and the edit test relies on that.
    static PortfolioGalleryItem item(const QString& id, int64_t order, const QString& category)
    {
        PortfolioGalleryItem g = makeGalleryItem(id, order);
        g.category = category;
        g.title = QStringLiteral("Title ") + id;
        return g;
    }

    // gtest builds a new fixture for each test, so this folder and the pictures in it go when the
    // test ends.
    QTemporaryDir files;
};

// Runs three picks, the middle one a path that does not exist, into a gallery that already holds
// two items. Then it checks the stored items, the stored objects and the clean-up.
TEST_F(PortfolioGallerySectionTest, ARunStoresEachFileInTurnAndSkipsTheOneThatFails)
{
    PortfolioEntity given = makePortfolio(uniqueId("pf"), "Gallery");
    given.galleries = makeList<PortfolioGalleryItem>({item("a", 0, "Events"), item("b", 1, "Other")});
    openStored(given);
    auto* section = show<GalleryManagementWidget>(EditorSection::Gallery);
    // leftCopies searches a shared temporary folder by file name, so the name has to be unique. It
    // also holds a dot before the extension: the expected title "Sunset" is the capitalised text
    // before the first dot, not the whole base name.
    const QString stem = uniqueId("sunset.beach");
    // The PNG is expected to arrive as a JPEG, while the GIF keeps its type.
    const struct {
        QString path;
        bool stored;
        QString title;
        QString contentType;
    } cases[] = {
        {picture(stem + ".png"), true, "Sunset", "image/jpeg"},
        {files.filePath("missing.jpg"), false, "", ""},
        {gif("anim.gif"), true, "Anim", "image/gif"},
    };
    QStringList paths;
    for (const auto& c : cases)
        paths << c.path;

    // startUpload returns before the run is over, so the busy state is read straight after it,
    // ahead of the first wait.
    ASSERT_TRUE(section->startUpload(paths));
    EXPECT_TRUE(section->isBusy());
    EXPECT_FALSE(section->addButton()->isEnabled());
    EXPECT_EQ(section->addButton()->text(), "Uploading...");
    EXPECT_TRUE(section->progressPanel()->isVisibleTo(section));
    // The bar counts all three picks, including the one that will fail.
    EXPECT_EQ(section->progressBar()->maximum(), 3);
    EXPECT_FALSE(section->startUpload(paths)) << "one run at a time per portfolio";

    // Two items from before plus two stored pictures make 4. The store is polled because the run
    // writes to it in its own time.
    ASSERT_TRUE(waitFor([&] { return galleryOf(storedNow(given.id)).size() == 4; }));
    // One failed file out of three still ends in the success message.
    ASSERT_TRUE(waitFor([&] { return snackBars.showed("Gallery updated successfully!", core::AppColors::accent); }));
    const QList<PortfolioGalleryItem> gallery = galleryOf(storedNow(given.id));
    // The old items keep indexes 0 and 1, and the new ones follow in the order they were picked.
    const PortfolioGalleryItem first = gallery.at(2);
    const PortfolioGalleryItem third = gallery.at(3);
    // The id ends with the index of the pick, so the failed file leaves a gap: _0 and _2, with no
    // _1.
    EXPECT_TRUE(first.id.endsWith("_0")) << first.id.toStdString();
    EXPECT_TRUE(third.id.endsWith("_2")) << third.id.toStdString();
    // Orders, unlike ids, count stored images only. They go on from the two items already there as
    // 2 and 3.
    EXPECT_EQ(first.order, 2);
    EXPECT_EQ(third.order, 3);
    EXPECT_EQ(first.title, cases[0].title);
    EXPECT_EQ(third.title, cases[2].title);
    EXPECT_EQ(first.category, "Other");
    EXPECT_EQ(first.description, std::nullopt);
    EXPECT_EQ(first.portfolioId, given.id);

    const QList<cloud::StorageReference> objects = storedObjects(given.id);
    ASSERT_EQ(objects.size(), 2);
    // Pairs each new item with its own case and steps over cases[1]. The object is reached through
    // the item's imageUrl, which proves that the saved address leads to the right file.
    for (const auto& [c, item] : {std::pair{cases[0], first}, std::pair{cases[2], third}}) {
        const cloud::FullMetadata metadata = await(cloud::Storage::instance().refFromURL(item.imageUrl).getMetadata());
        const QString fileName = QFileInfo(c.path).fileName();
        EXPECT_TRUE(metadata.name.startsWith("gallery_")) << metadata.name.toStdString();
        // The picked name is kept with its extension, so the compressed PNG has a name ending in
        // .png and the content type image/jpeg.
        EXPECT_TRUE(metadata.name.endsWith("_" + fileName)) << metadata.name.toStdString();
        EXPECT_EQ(metadata.contentType, c.contentType);
        EXPECT_TRUE(metadata.customMetadata.isEmpty());
        EXPECT_TRUE(metadata.fullPath.startsWith(QStringLiteral("portfolios/%1/%2/gallery/").arg(userId, given.id)));
    }
    EXPECT_TRUE(waitFor([&] { return leftCopies(stem + ".png") == 0; })) << "the compressed copy is deleted once stored";
    EXPECT_TRUE(QFile::exists(cases[0].path) && QFile::exists(cases[2].path)) << "picked files stay";
    ASSERT_TRUE(waitForIdle());
    // The section is looked up again after the save, since the pointer from before the run may
    // belong to a widget that has been replaced.
    auto* fresh = current<GalleryManagementWidget>();
    EXPECT_FALSE(fresh->isBusy());
    EXPECT_EQ(fresh->countLabel()->text(), "4 photos");
}

// A run whose only file is missing is still accepted by startUpload. The failure shows at the end,
// as a message.
TEST_F(PortfolioGallerySectionTest, ARunWithNothingStoredSaysSoAndLeavesTheGallery)
{
    PortfolioEntity given = makePortfolio(uniqueId("pf"), "Nothing");
    openStored(given);
    auto* section = show<GalleryManagementWidget>(EditorSection::Gallery);
    ASSERT_TRUE(section->startUpload({files.filePath("gone.jpg")}));
    ASSERT_TRUE(waitForSnackBar("No images were successfully uploaded"));
    EXPECT_FALSE(section->isBusy());
    EXPECT_TRUE(section->emptyState()->isVisibleTo(section));
    EXPECT_TRUE(galleryOf(storedNow(given.id)).isEmpty());
}

TEST_F(PortfolioGallerySectionTest, AnUnsavedPortfolioRefusesUploadsWithANotice)
{
    // openStored is not used here, so the test signs in and finds the editor page itself. The
    // route gets no portfolio, which leaves the editor with an unsaved one.
    userId = signIn();
    core::AppRouter::go(QStringLiteral("/portfolio/editor"));
    editor = qobject_cast<PortfolioEditorPage*>(core::AppRouter::router().currentPage());
    ASSERT_NE(editor, nullptr);
    auto* section = show<GalleryManagementWidget>(EditorSection::Gallery);
    EXPECT_FALSE(section->startUpload({picture("refused.png")}));
    EXPECT_EQ(snackBarText(), "Save the portfolio first, then add its photos.");
    // The kind of notice is told by its colour: QColor::name gives the #rrggbb text looked for in
    // the style sheet.
    EXPECT_TRUE(snackBar()->styleSheet().contains(core::AppColors::warning.name()));
    EXPECT_FALSE(section->isBusy());
    // The next check proves an absence, so pending work gets time to finish first.
    ASSERT_TRUE(settle());
    // A stored picture would show up as a prefix named after its portfolio under the user's
    // folder.
    EXPECT_TRUE(await(cloud::Storage::instance().ref(QStringLiteral("portfolios/") + userId).listAll()).prefixes.empty());
}

// The run must not depend on the widget that started it: closing the section destroys the widget,
// yet both pictures have to reach the store.
TEST_F(PortfolioGallerySectionTest, ARunGoesOnWhenItsSectionIsClosedAndANewSectionShowsIt)
{
    PortfolioEntity given = makePortfolio(uniqueId("pf"), "Outlives");
    openStored(given);
    auto* section = show<GalleryManagementWidget>(EditorSection::Gallery);
    // QPointer turns null when the widget is destroyed, so this can be tested without touching
    // section, which dangles after the switch.
    QPointer<GalleryManagementWidget> first(section);
    ASSERT_TRUE(section->startUpload({picture("one.png"), picture("two.png")}));
    editor->selectSection(EditorSection::Services);
    EXPECT_TRUE(first.isNull());
    // Back on the gallery while the run goes on: the new section shows it.
    auto* again = show<GalleryManagementWidget>(EditorSection::Gallery);
    // Either outcome is right, because the run may already be over when the new section is built.
    EXPECT_TRUE(again->isBusy() || galleryOf(storedNow(given.id)).size() == 2);
    // Leaves the gallery again, so that the run can end with no gallery section open.
    editor->selectSection(EditorSection::Projects);
    ASSERT_TRUE(waitFor([&] { return galleryOf(storedNow(given.id)).size() == 2; }));
    // Read without a wait: the run has to be off the list by the time both images are seen in the
    // store.
    EXPECT_FALSE(GalleryUploadRuns::instance().isRunning(given.id));
    // The editor took over the stored gallery: the section opens on it.
    ASSERT_TRUE(waitFor([&] { return itemsOf(editor->sectionInputs().galleries).size() == 2; }));
    auto* last = show<GalleryManagementWidget>(EditorSection::Gallery);
    EXPECT_EQ(last->shownItems().size(), 2);
}

// A row under a filter is not an index into the gallery. Row 1 of "Portraits" is p2 at index 2,
// and row 1 of "Events" is e2 at index 3. Using the row as an index would hit e1 both times.
TEST_F(PortfolioGallerySectionTest, EditAndDeleteUnderAFilterActOnTheImageOfTheirId)
{
    PortfolioEntity given = makePortfolio(uniqueId("pf"), "Filter");
    given.galleries = makeList<PortfolioGalleryItem>(
        {item("p1", 0, "Portraits"), item("e1", 1, "Events"), item("p2", 2, "Portraits"), item("e2", 3, "Events")});
    openStored(given);
    auto* section = show<GalleryManagementWidget>(EditorSection::Gallery);
    // No item has this category, so the filter alone brings up the empty state although the
    // gallery holds four images.
    section->setCategoryFilter("Landscapes");
    EXPECT_TRUE(section->emptyState()->isVisibleTo(section));
    EXPECT_EQ(section->countLabel()->text(), "0 photos");
    section->setCategoryFilter("Portraits");
    ASSERT_EQ(section->shownItems().size(), 2);
    EXPECT_EQ(section->countLabel()->text(), "2 photos");

    GalleryItemEditorDialog* dialog = section->editGalleryItem(1);
    ASSERT_NE(dialog, nullptr);
    // A title of spaces counts as empty, and the description loses its outer spaces.
    dialog->titleField()->setText("   ");
    dialog->descriptionField()->setText(" Golden hour ");
    dialog->categoryField()->setCurrentText("Landscapes");
    dialog->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return galleryOf(storedNow(given.id)).at(2).category == "Landscapes"; }));
    const PortfolioGalleryItem edited = galleryOf(storedNow(given.id)).at(2);
    EXPECT_EQ(edited.id, "p2");
    EXPECT_EQ(edited.title, "Title p2") << "an empty title keeps the old one";
    EXPECT_EQ(edited.description, "Golden hour");
    ASSERT_TRUE(waitForIdle());

    auto* fresh = current<GalleryManagementWidget>();
    fresh->setCategoryFilter("Events");
    // The edit moved only p2, so "Events" still shows e1 and e2.
    ASSERT_EQ(fresh->shownItems().size(), 2);
    fresh->deleteGalleryItem(1);
    // deleteGalleryItem only asks. The item goes once the confirmation is clicked.
    window.findChild<QWidget*>("confirmDeletionDialog")->findChild<QPushButton*>("confirmButton")->click();
    ASSERT_TRUE(waitFor([&] { return galleryOf(storedNow(given.id)).size() == 3; }));
    QStringList ids;
    for (const PortfolioGalleryItem& g : galleryOf(storedNow(given.id)))
        ids << g.id;
    EXPECT_EQ(ids, (QStringList{"p1", "e1", "p2"}));
}

// Twelve items at five a row fill rows of 5, 5 and 2, which gives the three rows in the height
// check.
TEST_F(PortfolioGallerySectionTest, TheGridHasFiveTilesARowAtOneAndAHalfToOne)
{
    PortfolioEntity given = makePortfolio(uniqueId("pf"), "Grid");
    QList<PortfolioGalleryItem> many;
    for (int i = 0; i < 12; ++i)
        many << item(QStringLiteral("g%1").arg(i), i, "Other");
    given.galleries = makeList(many);
    openStored(given);
    auto* section = show<GalleryManagementWidget>(EditorSection::Gallery);
    // The geometry below means something only once the view has been laid out at a real width.
    ASSERT_TRUE(waitFor([&] { return section->galleryView()->isVisible() && section->galleryView()->width() > 500; }));
    GalleryView* view = section->galleryView();
    const QSize tile = view->tileSize();
    // The tolerance covers rounding to whole pixels: 151 by 100 gives 1.51.
    EXPECT_NEAR(double(tile.width()) / tile.height(), 1.5, 0.02);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(view->visualRect(view->model()->index(i, 0)).top(), 0) << i;
    // Index 5 is the first tile of the second row, one tile and one gap down.
    EXPECT_EQ(view->visualRect(view->model()->index(5, 0)).top(), tile.height() + GalleryView::kGap);
    EXPECT_EQ(view->visualRect(view->model()->index(1, 0)).left(), tile.width() + GalleryView::kGap);
    // Gaps lie only between rows, so three rows have two.
    EXPECT_EQ(view->height(), 3 * tile.height() + 2 * GalleryView::kGap) << "sized to its rows, no scrolling of its own";

    // In list mode each item has a row of its own: index 1 moves below index 0, and twelve rows
    // have eleven gaps.
    section->listButton()->click();
    EXPECT_FALSE(section->isGridMode());
    EXPECT_EQ(view->visualRect(view->model()->index(1, 0)).top(), GalleryView::kRowHeight + GalleryView::kGap);
    EXPECT_EQ(view->height(), 12 * GalleryView::kRowHeight + 11 * GalleryView::kGap);
}

} // namespace
} // namespace kv::test
