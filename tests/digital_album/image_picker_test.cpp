// The image picker panel offscreen: what it keeps as picked, what it shrinks on its worker and
// where the copies go, its caps and problems, and its own view.
#include "album_ui_support.h"
#include "features/digital_album/presentation/widgets/image_picker_widget.h"
#include "features/digital_album/presentation/widgets/picker_compression.h"
#include "hostile_files.h"
#include "features/digital_album/presentation/widgets/picker_previews.h"
#include "test_await.h"
#include "test_wait.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

namespace kv::test {
namespace {

using digital_album::ImagePickerWidget;

// One mebibyte, the unit the bounds below are counted in; it is qint64 so that products such as 10
// * kMiB + 1 are worked out in the width of file sizes.
constexpr qint64 kMiB = 1024 * 1024;

// The list is taken by value, so it lives in the coroutine's own frame and does not depend on the
// caller's temporaries while the task is pending.
QCoro::Task<QStringList> answer(QStringList files)
{
    co_return files;
}

QCoro::Task<QStringList> refuse()
{
    throw std::runtime_error("no display");
    // Never reached, but the co_return makes this function a coroutine. Without it the throw would
    // leave the call itself instead of being stored in the task and raised where the task is
    // awaited.
    co_return {};
}

// Puts a real picker panel into a shown window and gives it a folder of its own for copies, apart
// from the folder the test pictures are picked from. The order of the members matters: the window
// is declared after both folders, so it is destroyed first and the panel can still reach its
// copies while it closes.
class ImagePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 700);
        new QVBoxLayout(window.get());
        // The window owns the panel as its parent, so `picker` is only a borrowed pointer. After
        // window.reset() it dangles until SetUp runs again, as the last test of this fixture does
        // on purpose.
        picker = new ImagePickerWidget(maxImages, true, window.get());
        picker->setTemporaryFolder(copies.path());
        window->layout()->addWidget(picker);
        window->show();
    }

    QString file(const QString& name, QSize size, qint64 bytes = -1)
    {
        return writePicture(picked.filePath(name), size, bytes);
    }

    void process(const QStringList& files)
    {
        await(picker->processSelectedFiles(files));
    }

    // Reduces the selection to bare file names, because a copy lies in a subfolder whose name the
    // tests do not know.
    QStringList names() const
    {
        QStringList result;
        for (const QString& path : picker->selectedImages())
            result << QFileInfo(path).fileName();
        return result;
    }

    int maxImages = 20;
    QTemporaryDir picked;
    QTemporaryDir copies;
    std::unique_ptr<QWidget> window;
    ImagePickerWidget* picker = nullptr;
};

// The bound is inclusive: exactly 1048576 bytes stay as picked, one byte more makes a copy. The
// larger file is handed over first, so finding it second in the selection shows that the order
// comes from the grouping and not from the pick.
TEST_F(ImagePickerTest, FilesUpTo1MiBStayAsPickedLargerOnesBecomeCopies)
{
    const QString atBound = file("a.jpg", {64, 64}, kMiB);
    const QString overBound = file("b.jpg", {64, 64}, kMiB + 1);
    process({overBound, atBound});
    ASSERT_EQ(picker->selectedImages().size(), 2);
    // Files kept as picked come first, then the copies, each in pick order.
    EXPECT_EQ(picker->selectedImages()[0], atBound);
    const QString copy = picker->selectedImages()[1];
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("compressed_b.jpg"));
    EXPECT_TRUE(copy.startsWith(copies.path()));
    // Within 2048 pixels: the copy holds the picked bytes unchanged.
    EXPECT_EQ(fileBytes(copy), fileBytes(overBound));
    // Once the run is over the percentage is back at 0; it does not stay at the 100 reached with
    // the last file.
    EXPECT_FALSE(picker->isCompressing());
    EXPECT_EQ(picker->compressionPercent(), 0);
}

TEST_F(ImagePickerTest, LargePicturesShrinkTo2048OnTheLongerSideAsJpeg)
{
    const QString wide = writePicture(picked.filePath("wide.png"), {4000, 3001}, 2 * kMiB, "PNG");
    const QString tall = file("tall.jpg", {3001, 4000}, 2 * kMiB);
    // Guards the premise: at 1 MiB or less the PNG would be kept as picked and the size checks
    // below would test nothing.
    ASSERT_GT(QFileInfo(wide).size(), kMiB);
    process({wide, tall});
    ASSERT_EQ(names(), QStringList({"compressed_wide.png", "compressed_tall.jpg"}));
    // The longer side becomes 2048 and the other follows by the same factor: 2048 / 4000 = 0.512,
    // and 3001 * 0.512 = 1536.5, which is rounded up to 1537. Cutting off the fraction would give
    // 1536 and fail here.
    const std::vector<QSize> sizes{{2048, 1537}, {1537, 2048}};
    for (int i = 0; i < 2; ++i) {
        QImageReader reader(picker->selectedImages()[i]);
        EXPECT_EQ(reader.size(), sizes[size_t(i)]);
        // The name keeps its extension; the bytes are JPEG.
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    }
}

// Both files are called x.jpg and would both become compressed_x.jpg. They differ in picture and
// length, so a second copy written over the first would show in the byte comparison, and they come
// in separate picks, so the names must not clash across runs either.
TEST_F(ImagePickerTest, SameNamedFilesGetCopiesOfTheirOwn)
{
    const QString first = writePicture(picked.filePath("one/x.jpg"), {64, 64}, 2 * kMiB);
    const QString second = writePicture(picked.filePath("two/x.jpg"), {32, 32}, 3 * kMiB);
    process({first});
    process({second});
    ASSERT_EQ(picker->selectedImages().size(), 2);
    EXPECT_NE(picker->selectedImages()[0], picker->selectedImages()[1]);
    EXPECT_EQ(fileBytes(picker->selectedImages()[0]), fileBytes(first));
    EXPECT_EQ(fileBytes(picker->selectedImages()[1]), fileBytes(second));
}

TEST_F(ImagePickerTest, AFileThatStaysOver10MiBIsRefusedAtPickTime)
{
    // The picture is only 64 pixels wide, so its copy keeps the picked bytes and remains one byte
    // over 10 MiB. A large file that shrinks below the bound is not what this case covers.
    const QString huge = file("huge.jpg", {64, 64}, 10 * kMiB + 1);
    const QString small = file("small.jpg", {64, 64});
    process({huge, small});
    EXPECT_EQ(picker->selectedImages(), QStringList({small}));
    EXPECT_EQ(snackText(window.get()), QStringLiteral("Some files were invalid: File too large (max 10MB): huge.jpg"));
}

TEST_F(ImagePickerTest, ProblemsNameTheFirstThreeAndTheCapKeepsTheFirstFiles)
{
    // None of these six files is ever created, yet the first three are reported for their
    // extension, so the format is judged before the file is looked for. Six problems arise and the
    // message names three.
    QStringList files;
    for (const char* name : {"a.tiff", "b.txt", "c.heic", "d.raw", "noextension"})
        files << picked.filePath(QString::fromLatin1(name));
    files << picked.filePath("missing.jpg");
    process(files);
    EXPECT_TRUE(picker->selectedImages().isEmpty());
    EXPECT_EQ(snackText(window.get()),
              QStringLiteral("Some files were invalid: Unsupported format: tiff, Unsupported format: txt, Unsupported format: heic"));

    // 18 files leave 20 - 18 = 2 places, so of the five that follow only n0 and n1 get in and the
    // other three lead to the message about the cap.
    QStringList eighteen, five;
    for (int i = 0; i < 18; ++i)
        eighteen << file(QStringLiteral("s%1.png").arg(i), {8, 8});
    for (int i = 0; i < 5; ++i)
        five << file(QStringLiteral("n%1.jpg").arg(i), {8, 8});
    process(eighteen);
    // Takes away the message about the unsupported formats, so that the text read below can only
    // come from the picks after it.
    clearSnackBars(window.get());
    process(five);
    EXPECT_EQ(picker->selectedImages(), eighteen + five.mid(0, 2));
    EXPECT_EQ(snackText(window.get()), QStringLiteral("Only 20 images allowed. Some images were not added."));
    EXPECT_EQ(picker->chipText(), QStringLiteral("20/20 selected"));
}

TEST_F(ImagePickerTest, CompressionShowsItsProgressPerFile)
{
    QStringList large;
    for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg"})
        large << file(QString::fromLatin1(name), {32, 32}, 2 * kMiB);
    std::vector<int> percents;
    QStringList statuses;
    // Records a value only when it differs from the last one, since the signal may come several
    // times with the same state. What arrives once compression has ended is skipped, otherwise the
    // final reset to 0 would end up in the list.
    QObject::connect(picker, &ImagePickerWidget::stateChanged, picker, [&] {
        if (!picker->isCompressing())
            return;
        if (percents.empty() || percents.back() != picker->compressionPercent())
            percents.push_back(picker->compressionPercent());
        if (statuses.isEmpty() || statuses.last() != picker->compressionStatus())
            statuses << picker->compressionStatus();
    });
    process(large);
    // The percentage counts finished files: 0 of 3, then 1 of 3 = 33, 2 of 3 = 66.7 rounded to 67,
    // and 3 of 3 = 100.
    EXPECT_EQ(percents, std::vector<int>({0, 33, 67, 100}));
    EXPECT_EQ(statuses, QStringList({"Preparing compression...", "Compressing p1.jpg...", "Compressing p2.jpg...",
                                     "Compressing p3.jpg..."}));
    EXPECT_FALSE(picker->isCompressing());
    EXPECT_EQ(names(), QStringList({"compressed_p1.jpg", "compressed_p2.jpg", "compressed_p3.jpg"}));
}

TEST_F(ImagePickerTest, PanelShowsTheSelection)
{
    EXPECT_FALSE(picker->clearAllButton()->isVisible());
    EXPECT_FALSE(picker->previews()->isVisible());
    EXPECT_EQ(picker->pickAreaText(), QStringLiteral("Tap to select images"));
    EXPECT_FALSE(picker->confirmButton()->isEnabled());
    EXPECT_EQ(picker->confirmButton()->text(), QStringLiteral("No Images Selected"));

    const QString a = file("a.jpg", {8, 8});
    process({a});
    EXPECT_EQ(picker->confirmButton()->text(), QStringLiteral("Add 1 Image"));
    EXPECT_EQ(picker->chipText(), QStringLiteral("1/20 selected"));
    EXPECT_EQ(picker->pickAreaText(), QStringLiteral("Tap to add more images"));
    process({a, file("b.jpg", {8, 8})});
    // The same file twice stays twice.
    EXPECT_EQ(picker->selectedImages().size(), 3);
    EXPECT_EQ(picker->confirmButton()->text(), QStringLiteral("Add 3 Images"));

    QStringList confirmed;
    QObject::connect(picker, &ImagePickerWidget::imagesSelected, picker, [&](const QStringList& f) { confirmed = f; });
    // With three images selected, index 5 is out of range and must be ignored.
    picker->removeImage(5);
    EXPECT_EQ(picker->selectedImages().size(), 3);
    // A click on the first tile's remove button.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->previews()->removeButtonRect(0).isEmpty() && picker->previews()->removeButtonRect(0).top() >= 0; }));
    QTest::mouseClick(picker->previews()->viewport(), Qt::LeftButton, {},
                      picker->previews()->removeButtonRect(0).center());
    // The selection was a, a, b. Removing the first tile leaves the other a.jpg in place, so an
    // image is removed by its position and not by its path.
    EXPECT_EQ(names(), QStringList({"a.jpg", "b.jpg"}));
    picker->confirmButton()->click();
    EXPECT_EQ(confirmed, picker->selectedImages());
    picker->clearAllButton()->click();
    EXPECT_TRUE(picker->selectedImages().isEmpty());
    EXPECT_FALSE(picker->confirmButton()->isEnabled());
}

TEST_F(ImagePickerTest, PickingTakesWhatThePickerAnswersAndReportsItsFailure)
{
    const QString a = file("a.jpg", {8, 8});
    // Puts a ready answer in place of the file dialog, so a click on the pick area runs the whole
    // path from picking to selection without a person at the screen.
    picker->setFilePicker([a] { return answer({a}); });
    picker->pickArea()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->selectedImages().size() == 1; }));
    EXPECT_FALSE(picker->isPicking());

    picker->setFilePicker(&refuse);
    picker->pickArea()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !snackText(window.get()).isEmpty(); }));
    EXPECT_EQ(snackText(window.get()), QStringLiteral("Failed to pick images: no display"));
    // A failed pick leaves the earlier selection alone, and the picking state is cleared after it
    // as after a success, so the panel does not stay stuck in it.
    EXPECT_EQ(picker->selectedImages().size(), 1);
    EXPECT_FALSE(picker->isPicking());
}

TEST_F(ImagePickerTest, CopiesGoWhenTheyLeaveTheSelectionOrThePanelCloses)
{
    // Counts subfolders and not files, because a copy is kept in a folder of its own. The number
    // therefore equals the copies still on disk, and a folder left behind empty would be noticed
    // too.
    const auto copyFolders = [&] { return QDir(copies.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    const QString small = file("small.jpg", {64, 64});
    process({file("a.jpg", {64, 64}, 2 * kMiB), file("b.jpg", {64, 64}, 2 * kMiB), small,
             file("huge.jpg", {64, 64}, 10 * kMiB + 1)});
    EXPECT_EQ(picker->selectedImages().size(), 3);
    EXPECT_EQ(copyFolders(), 2) << "the copy of a file refused as too large goes at once";
    // The selection is small.jpg, then the copies of a.jpg and b.jpg, as files kept as picked come
    // first. Index 1 is therefore the copy of a.jpg, and index 0 in the next removal is the picked
    // file.
    picker->removeImage(1);
    EXPECT_EQ(copyFolders(), 1);
    picker->removeImage(0); // the picked file itself: never deleted
    EXPECT_TRUE(QFile::exists(small));
    picker->clearSelection();
    EXPECT_EQ(copyFolders(), 0);

    process({file("c.jpg", {64, 64}, 2 * kMiB)});
    EXPECT_EQ(copyFolders(), 1);
    // Shares ownership of the copies before the panel goes. The panel's end then deletes nothing,
    // and the files stay until the new holder discards them.
    const std::shared_ptr<core::TemporaryItems> taken = picker->copies();
    window.reset();
    EXPECT_EQ(copyFolders(), 1) << "held by whoever took them";
    taken->discardAll();
    EXPECT_EQ(copyFolders(), 0);

    // What nobody took goes with the panel.
    SetUp();
    process({file("d.jpg", {64, 64}, 2 * kMiB)});
    EXPECT_EQ(copyFolders(), 1);
    window.reset();
    EXPECT_EQ(copyFolders(), 0);
}

// Run in a child with its memory bounded: before the files were checked, a link to /dev/zero was
// read until memory ran out and a FIFO blocked for ever.
TEST(PickerCompressionTest, RefusesWhatIsNotARegularFileOrTooLargeBeforeReadingIt)
{
    // In this style the child starts the test program anew and runs this test up to the exit
    // check, instead of forking a process that may already have threads. The folder and files set
    // up before the check are therefore made again in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString copies = folder.filePath(QStringLiteral("copies"));
    ASSERT_TRUE(QDir().mkdir(copies));
    const auto at = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)); };
    ASSERT_TRUE(QDir().mkdir(at("folder.jpg")));
    // The sparse file claims 1536 MiB, above both the 512 MiB limit in the message and the 768 MiB
    // of address space the child gets, so an attempt to load it whole could not succeed. The other
    // three have picture names but are no regular files.
    const struct {
        QString path;
        QString errorStart;
    } cases[] = {
        {makeSparseFile(at("big.jpg"), 1536LL * kMiB), QStringLiteral("File too large (1536.0MB, at most 512.0MB): ")},
        {makeLink(at("zero.jpg"), QStringLiteral("/dev/zero")), QStringLiteral("Not a regular file: ")},
        {makeFifo(at("fifo.jpg")), QStringLiteral("Not a regular file: ")},
        {at("folder.jpg"), QStringLiteral("Not a regular file: ")},
    };
    // The child ends with 0 only if each case was refused with its expected message, peak memory
    // grew by less than 64 MiB and the copies folder stayed empty. The printed line about memory
    // is needed as well, because the check also matches it in the child's error output.
    EXPECT_EXIT(
        {
            limitAddressSpace(768 * kMiB);
            ::alarm(30); // a blocked read ends the child
            const qint64 before = peakResidentBytes();
            int wrong = 0;
            for (const auto& c : cases) {
                const digital_album::PickerCompression answer = digital_album::compressPickedImage(c.path, copies);
                if (answer.isSuccess || !answer.errorMessage.startsWith(c.errorStart)) {
                    std::fprintf(stderr, "%s: %s\n", qPrintable(c.path), qPrintable(answer.errorMessage));
                    ++wrong;
                }
            }
            const qint64 grown = peakResidentBytes() - before;
            std::fprintf(stderr, "peak memory grew by %.1f MB\n", double(grown) / kMiB);
            ::_exit(wrong == 0 && grown < 64 * kMiB && QDir(copies).isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "peak memory grew by");
}

} // namespace
} // namespace kv::test
