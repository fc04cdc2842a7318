// Handing the picked files to an album: the dialog of albums, then batches of reduced pictures
// uploaded and added as pages, against the real containers and store.
#include "features/digital_album/presentation/bloc/digital_album_bloc.h"
#include "features/photo_selection/presentation/widgets/handover/album_handover_dialog.h"
#include "handover_fixture.h"

#include <QCoroNetworkReply>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

namespace kv::test {
namespace {

namespace album = digital_album;
using std::chrono::milliseconds;

// Takes the address by value, since the coroutine is suspended during the request and a reference
// could outlive its string. The reply is declared after the client and so is destroyed before it.
// A failed request is not reported here; the caller has to compare the bytes.
QCoro::Task<QByteArray> downloaded(QString url)
{
    QNetworkAccessManager client;
    client.setProxy(QNetworkProxy::NoProxy);
    std::unique_ptr<QNetworkReply> reply(client.get(QNetworkRequest(QUrl(url))));
    co_await qCoro(reply.get()).waitForFinished();
    co_return reply->readAll();
}

// Albums are prepared and read back directly through the datasource, while the hand-over itself is
// driven by clicks on the panel and its dialog. What the user would have seen is then checked in
// the recorded progress steps and snack bars.
class AlbumHandOverTest : public HandOverTest {
protected:
    album::DigitalAlbumRemoteDatasource& albums() { return core::sl.get<album::DigitalAlbumRemoteDatasource>(); }

    album::DigitalAlbumModel createAlbum(const QString& projectId, const QString& name)
    {
        const auto created = await(albums().createAlbum(projectId, name, std::nullopt));
        EXPECT_FALSE(created.isFailure()) << failureOf(created).toStdString();
        return created.value();
    }
    // Writes only the page's record and uploads no picture. Objects found later in the album's
    // storage folder therefore come from the hand-over alone, as in the test with 48 stored pages
    // and 2 objects.
    void addStoredPage(const QString& albumId, int64_t order, const QString& fileName)
    {
        const auto added = await(albums().addPageToAlbum({.albumId = albumId,
                                                          .imageUrl = QStringLiteral("http://127.0.0.1/p.jpg"),
                                                          .thumbnailUrl = std::nullopt,
                                                          .order = order,
                                                          .fileName = fileName,
                                                          .fileSizeBytes = 10}));
        EXPECT_FALSE(added.isFailure()) << failureOf(added).toStdString();
    }
    // An update takes the whole model, so the album is read first and only its status replaced. A
    // failed assertion leaves just this helper; the calling test goes on, marked as failed.
    void setStatus(const QString& albumId, album::AlbumStatus status)
    {
        const auto read = await(albums().getAlbum(albumId));
        ASSERT_FALSE(read.isFailure());
        const album::DigitalAlbumModel changed = read.value().copyWith({.status = status});
        ASSERT_FALSE(await(albums().updateAlbum(changed)).isFailure());
    }
    // A failed read marks the test as failed and gives an empty list, so callers can loop over the
    // result without asking first. Those that index into it assert its size before.
    QList<album::AlbumPageEntity> pagesOf(const QString& albumId)
    {
        const auto read = await(albums().getAlbum(albumId));
        EXPECT_FALSE(read.isFailure()) << failureOf(read).toStdString();
        return read.isFailure() ? QList<album::AlbumPageEntity>() : read.value().pageList();
    }
    // Lists the names of the pictures really stored for the album, apart from its page records.
    // Comparing the two shows pictures left behind without a page.
    QStringList objectsIn(const QString& projectId, const QString& albumId)
    {
        QStringList names;
        const auto listed = await(cloud::Storage::instance()
                                      .ref(QStringLiteral("projects/%1/albums/%2/pages").arg(projectId, albumId))
                                      .listAll());
        for (const auto& item : listed.items)
            names << item.name();
        return names;
    }

    // Searched for anew on each call, and null for a hidden dialog as well as a missing one. The
    // tests can thus use the pointer itself to ask whether the dialog is open, and should not keep
    // it across a close.
    handover::AlbumHandOverDialog* albumDialog() const
    {
        auto* dialog = window->findChild<handover::AlbumHandOverDialog*>();
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }
    // The albums load after the click, so this waits until the view is no longer "loading"; it may
    // then be "list" or "empty". The result is null if no dialog came up, which is why callers
    // assert it.
    handover::AlbumHandOverDialog* openAlbumDialog()
    {
        handOver->albumButton()->click();
        EXPECT_TRUE(waitFor([&] { return albumDialog() && albumDialog()->shownView() != QLatin1String("loading"); }));
        return albumDialog();
    }
    // visualRect() gives viewport coordinates, so the click must go to the viewport and not to the
    // list. A real mouse click also reaches rows that are disabled, which shows whether they
    // ignore it.
    void tapAlbum(handover::AlbumHandOverDialog* dialog, int row)
    {
        QListView* list = dialog->albumList();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Taps the album and waits, passing the run's pauses, until both dialogs are gone and
    // `bars` snack bars were shown.
    void handOverTo(int row, size_t bars = 1)
    {
        handover::AlbumHandOverDialog* dialog = albumDialog();
        ASSERT_TRUE(dialog);
        tapAlbum(dialog, row);
        // `bars` is compared with all snack bars recorded so far, not just those of this run. A
        // test that hands over more than once has to clear the list in between, or an old bar
        // would satisfy this part of the condition. On a timeout the message lists the statuses
        // seen.
        ASSERT_TRUE(passPausesUntil([&] { return !albumDialog() && !progressShown() && snackBars.shown.size() >= bars; }))
            << statuses().join(QLatin1Char('|')).toStdString();
    }
    bool progressShown() const { return progressDialog() && progressDialog()->isVisible(); }
    // The run's working folders in the temporary directory. The search takes in files as well as
    // folders, and the tests expect it to be empty once a run is over.
    static QStringList handOverFolders()
    {
        return QDir(QDir::tempPath()).entryList({QStringLiteral("kavisto-album-handover-*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
    }
};

TEST_F(AlbumHandOverTest, SkipsFilesByCleanedNameAndAddsTwoFilesOfOneNameAsTwoPages)
{
    const QString projectId = uniqueId();
    const auto small = pictureOf({80, 60});
    const std::vector<Pick> picks{pick(projectFile(projectId, QStringLiteral("my photo.jpg"), small)),
                                  pick(projectFile(projectId, QStringLiteral("a/same.jpg"), small)),
                                  pick(projectFile(projectId, QStringLiteral("b/same.jpg"), small)),
                                  pick(projectFile(projectId, QStringLiteral("new.png"), pictureOf({50, 50}, "PNG")))};
    openWithPicks(projectId, picks);
    const auto target = createAlbum(projectId, QStringLiteral("Wedding"));
    // Cleaning turns the picked "my photo.jpg" into "my_photo.jpg", so this page makes that pick a
    // duplicate. The two files called same.jpg are compared with the pages already in the album
    // and not with each other, so both are added.
    addStoredPage(target.id, 1, QStringLiteral("my_photo.jpg"));

    ASSERT_TRUE(openAlbumDialog());
    EXPECT_EQ(albumDialog()->albumNames(), QStringList({"Wedding"}));
    handOverTo(0);

    QStringList names;
    QList<int64_t> orders;
    for (const auto& page : pagesOf(target.id)) {
        names << page.fileName.value_or(QString());
        orders << page.order;
    }
    EXPECT_EQ(names, QStringList({"my_photo.jpg", "same.jpg", "same.jpg", "new.png"}));
    // The stored page has order 1, so the three new ones follow as 2, 3 and 4, in the order of the
    // picks.
    EXPECT_EQ(orders, QList<int64_t>({1, 2, 3, 4}));
    EXPECT_EQ(snackBars.texts(), QStringList({"Successfully added 3 files to Wedding"}));
    EXPECT_EQ(snackBars.shown.back().colour, core::AppColors::success.name());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().status, QStringLiteral("Preparing files for upload..."));
    EXPECT_EQ(lines.front().totals, QStringLiteral("Total files: 4 | Already in album: 1 | Adding: 3"));
    EXPECT_EQ(lines.back().status, QStringLiteral("Upload completed! 3 successful, 0 failed."));
    // Progress counts the files to add, not those picked: the skipped one is left out, so 3 of 3
    // makes the ring 100%.
    EXPECT_EQ(lines.back().progress, QStringLiteral("Progress: 3 of 3 files"));
    EXPECT_EQ(lines.back().outcome, QStringLiteral("3 success"));
    EXPECT_EQ(lines.back().ring, QStringLiteral("100%"));
    EXPECT_TRUE(handOverFolders().isEmpty());

    // Now every cleaned name is a page: nothing to do, said in orange, and the dialog stays.
    ASSERT_TRUE(openAlbumDialog());
    // handOverTo() would wait for the dialog to close, which does not happen when there is nothing
    // to add, so the row is tapped directly.
    tapAlbum(albumDialog(), 0);
    ASSERT_TRUE(waitFor([&] { return snackBars.shown.size() == 2; }));
    EXPECT_EQ(snackBars.shown.back().text, QStringLiteral("All 4 files are already in the album"));
    EXPECT_EQ(snackBars.shown.back().colour, core::AppColors::warning.name());
    EXPECT_TRUE(albumDialog());
    EXPECT_FALSE(progressShown());
    EXPECT_EQ(pagesOf(target.id).size(), 4);
}

TEST_F(AlbumHandOverTest, FilesGoInBatchesOfTheSettingWithPausesAndTakeOrdersAfterThePageCount)
{
    // Five files in batches of two make batches of 2, 2 and 1.
    useBatchSize(2);
    const QString projectId = uniqueId();
    std::vector<Pick> picks;
    for (int i = 1; i <= 5; ++i)
        picks.push_back(pick(projectFile(projectId, QStringLiteral("f%1.png").arg(i), pictureOf({40, 30}, "PNG"))));
    openWithPicks(projectId, picks);
    const auto target = createAlbum(projectId, QStringLiteral("Trip"));
    for (int order = 1; order <= 3; ++order)
        addStoredPage(target.id, order, QStringLiteral("old%1.jpg").arg(order));

    ASSERT_TRUE(openAlbumDialog());
    handOverTo(0);

    // The steps of single files are left out, since files of one batch run at once and their steps
    // may interleave. What remains has a fixed order, and its count moves only when a batch ends:
    // 0, 2, 4, 5.
    QStringList batchSteps;
    for (const auto& map : maps) {
        if (!map.status.startsWith(QLatin1String("Compressing")) && !map.status.startsWith(QLatin1String("Uploading")))
            batchSteps << QStringLiteral("%1/%2 %3").arg(map.current).arg(map.total).arg(map.status);
    }
    EXPECT_EQ(batchSteps, QStringList({"0/5 Preparing files for upload...",
                                       "0/5 Processing batch 1 of 3...",
                                       "2/5 Batch 1 completed. 2 successful, 0 failed.",
                                       "2/5 Processing batch 2 of 3...",
                                       "4/5 Batch 2 completed. 4 successful, 0 failed.",
                                       "4/5 Processing batch 3 of 3...",
                                       "5/5 Batch 3 completed. 5 successful, 0 failed.",
                                       "5/5 Upload completed! 5 successful, 0 failed."}));
    // A pause comes between batches and not after the last one, so three batches make two waits.
    EXPECT_EQ(std::count(clock.waits().begin(), clock.waits().end(), milliseconds(100)), 2);
    // Per-file steps carry the totals of the finished batches only.
    for (const auto& map : maps) {
        // File 3 opens the second batch, so exactly the two successes of the first batch are known
        // while it uploads.
        if (map.status == QLatin1String("Uploading file 3 of 5..."))
            EXPECT_EQ(map.successCount, 2);
    }
    QStringList pages;
    for (const auto& page : pagesOf(target.id))
        pages << QStringLiteral("%1:%2").arg(page.order).arg(page.fileName.value_or(QString()));
    EXPECT_EQ(pages, QStringList({"1:old1.jpg", "2:old2.jpg", "3:old3.jpg", "4:f1.png", "5:f2.png", "6:f3.png",
                                  "7:f4.png", "8:f5.png"}));
}

TEST_F(AlbumHandOverTest, ShownProgressNeverGoesBackWhileTheFilesOfABatchRunAtOnce)
{
    struct Case {
        int files;
        int batchSize;
    };
    // The first case puts all eight files into one batch, where nothing but the running files can
    // move the count. The second has batch borders too, where a count taken from finished batches
    // could fall behind what was already shown.
    for (const Case c : {Case{8, 8}, Case{5, 2}}) {
        SCOPED_TRACE(testing::Message() << c.files << " files in batches of " << c.batchSize);
        useBatchSize(c.batchSize);
        const QString projectId = uniqueId();
        std::vector<Pick> picks;
        for (int i = 1; i <= c.files; ++i)
            picks.push_back(pick(projectFile(projectId, QStringLiteral("f%1.png").arg(i), pictureOf({40, 30}, "PNG"))));
        openWithPicks(projectId, picks);
        createAlbum(projectId, QStringLiteral("Steady"));
        // Drops what the previous case and the setup recorded. Otherwise the comparison of
        // neighbours would run across two cases, and handOverTo() would count the earlier snack
        // bar as this run's.
        maps.clear();
        lines.clear();
        snackBars.shown.clear();
        ASSERT_TRUE(openAlbumDialog());
        handOverTo(0);

        // Both lists are read with one index below, so each recorded state needs its rendered
        // line.
        ASSERT_EQ(maps.size(), lines.size());
        QStringList shown;
        for (size_t i = 0; i < maps.size(); ++i)
            shown << QStringLiteral("%1 %2 %3").arg(maps[i].current).arg(lines[i].ring, maps[i].status);
        for (size_t i = 1; i < maps.size(); ++i) {
            EXPECT_GE(maps[i].current, maps[i - 1].current) << shown.join(QLatin1Char('|')).toStdString();
            // Cuts the percent sign off before comparing the numbers. Equal neighbours are fine,
            // as several steps can pass without a file being finished.
            EXPECT_GE(lines[i].ring.chopped(1).toInt(), lines[i - 1].ring.chopped(1).toInt());
        }
        // Each file still names itself in the status line.
        EXPECT_TRUE(statuses().contains(QStringLiteral("Compressing file %1 of %1...").arg(c.files)));
        EXPECT_TRUE(statuses().contains(QStringLiteral("Uploading file 1 of %1...").arg(c.files)));
        EXPECT_EQ(lines.back().ring, QStringLiteral("100%"));
    }
}

TEST_F(AlbumHandOverTest, LargePicturesAreReducedSmallOnesKeptAndUndecodableFilesFail)
{
    const QString projectId = uniqueId();
    struct Case {
        QString name;
        QByteArray bytes;
        QSize stored; // empty: the picked bytes themselves
    };
    // The longer side may be 2048 at most, and edge.png lies exactly on that limit and is kept.
    // For tall.jpg the factor is 2048 / 4000 = 0.512, which makes 3000 into 1536; for wide.png,
    // 1000 × 2048 / 4100 is 499.5, rounded to 500.
    const std::vector<Case> cases{
        {QStringLiteral("small.jpg"), pictureOf({1000, 800}), {}},
        {QStringLiteral("medium.jpg"), pictureOf({1500, 1000}), {}},
        {QStringLiteral("edge.png"), pictureOf({2048, 1000}, "PNG"), {}},
        {QStringLiteral("tall.jpg"), pictureOf({3000, 4000}), {1536, 2048}},
        {QStringLiteral("square.jpg"), pictureOf({3000, 3000}), {2048, 2048}},
        {QStringLiteral("wide.png"), pictureOf({4100, 1000}, "PNG"), {2048, 500}},
    };
    std::vector<Pick> picks;
    for (const Case& c : cases)
        picks.push_back(pick(projectFile(projectId, c.name, c.bytes)));
    // Picked last, so its failure leaves no gap and page i still belongs to case i.
    picks.push_back(pick(projectFile(projectId, QStringLiteral("broken.jpg"), "no picture in here")));
    openWithPicks(projectId, picks);
    const auto target = createAlbum(projectId, QStringLiteral("Sizes"));

    ASSERT_TRUE(openAlbumDialog());
    handOverTo(0, 2);

    EXPECT_EQ(snackBars.texts(), QStringList({"Successfully added 6 files to Sizes", "Failed to add 1 files"}));
    EXPECT_EQ(snackBars.shown.back().colour, core::AppColors::error.name());
    const auto pages = pagesOf(target.id);
    ASSERT_EQ(pages.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(pages[i].fileName, c.name);
        const QByteArray stored = await(downloaded(pages[i].imageUrl));
        // The page must record the size of the stored picture, which for a reduced one differs
        // from that of the picked file.
        EXPECT_EQ(pages[i].fileSizeBytes, stored.size()) << c.name.toStdString();
        if (c.stored.isEmpty()) {
            // Compared inside EXPECT_TRUE so that a mismatch does not print whole pictures.
            EXPECT_TRUE(stored == c.bytes) << c.name.toStdString() << " was changed";
        } else {
            const QImage image = QImage::fromData(stored);
            EXPECT_EQ(image.size(), c.stored) << c.name.toStdString();
            // Reduced pictures are stored as JPEG whatever they were before: wide.png turns into
            // one, yet its page keeps the picked name.
            EXPECT_TRUE(stored.startsWith("\xFF\xD8")) << c.name.toStdString() << " is no JPEG";
        }
    }
    // One object for each page, so the file that could not be decoded left nothing in the store.
    EXPECT_EQ(objectsIn(projectId, target.id).size(), qsizetype(cases.size()));
    EXPECT_TRUE(handOverFolders().isEmpty());
}

TEST_F(AlbumHandOverTest, AlbumsThatTakeNoPagesAreListedButCannotBeChosen)
{
    const QString projectId = uniqueId();
    openWithPicks(projectId, {pick(projectFile(projectId, QStringLiteral("a.jpg"), pictureOf({20, 20})))});
    const std::vector<std::pair<QString, album::AlbumStatus>> made{{"Draft", album::AlbumStatus::draft},
                                                                   {"Ready", album::AlbumStatus::ready},
                                                                   {"Busy", album::AlbumStatus::generating},
                                                                   {"Out", album::AlbumStatus::shared}};
    for (const auto& [name, status] : made)
        setStatus(createAlbum(projectId, name).id, status);

    handover::AlbumHandOverDialog* dialog = openAlbumDialog();
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->shownView(), QStringLiteral("list"));
    // Sorted in a copy, because the order of the rows is not what is tested. The loop below asks
    // the dialog for the name in each row instead of relying on the order of creation.
    QStringList names = dialog->albumNames();
    names.sort();
    EXPECT_EQ(names, QStringList({"Busy", "Draft", "Out", "Ready"}));
    for (int row = 0; row < int(made.size()); ++row) {
        const QString name = dialog->albumNames().at(row);
        const bool takesPages = name == QLatin1String("Draft") || name == QLatin1String("Ready");
        EXPECT_EQ(dialog->isRowEnabled(row), takesPages) << name.toStdString();
        // Means something only for the two refused albums; for Draft and Ready the expected
        // tooltip is empty and this value goes unused.
        const QString status = name == QLatin1String("Busy") ? QStringLiteral("generating") : QStringLiteral("shared");
        EXPECT_EQ(dialog->rowToolTip(row),
                  takesPages ? QString()
                             : QStringLiteral("Cannot add pages to album in %1 status. Album must be in draft or ready status.")
                                   .arg(status))
            << name.toStdString();
        if (!takesPages)
            tapAlbum(dialog, row);
    }
    // Lets pending work finish first; a run wrongly started by one of the taps would otherwise go
    // unnoticed by the checks for nothing shown.
    EXPECT_TRUE(settle());
    EXPECT_TRUE(maps.empty());
    EXPECT_FALSE(progressShown());
    EXPECT_TRUE(snackBars.shown.empty());

    // A project without albums says how to get one.
    const QString bare = uniqueId();
    open(bare);
    dialog->closeDialog();
    // The old dialog must be gone before the next one is opened. openAlbumDialog() would otherwise
    // find it still visible, with its list already loaded, and return it at once.
    ASSERT_TRUE(waitFor([&] { return !albumDialog(); }));
    ASSERT_TRUE(openAlbumDialog());
    EXPECT_EQ(albumDialog()->shownView(), QStringLiteral("empty"));
}

TEST_F(AlbumHandOverTest, APageTheAlbumRefusesCountsAsFailedAndItsImageIsDeleted)
{
    const QString projectId = uniqueId();
    openWithPicks(projectId, {pick(projectFile(projectId, QStringLiteral("a.jpg"), pictureOf({20, 20})))});
    const auto target = createAlbum(projectId, QStringLiteral("Late"));
    ASSERT_TRUE(openAlbumDialog());
    // Its PDF starts being made after the dialog listed it as a draft.
    setStatus(target.id, album::AlbumStatus::generating);
    handOverTo(0);

    // The only file fails, so there is one red bar and none about success, which fits the single
    // bar that handOverTo() waits for by default.
    EXPECT_EQ(snackBars.texts(), QStringList({"Failed to add 1 files"}));
    EXPECT_TRUE(pagesOf(target.id).isEmpty());
    // The picture is uploaded before its page is added, so a refused page would leave an object
    // nobody refers to if it were not deleted again.
    EXPECT_TRUE(objectsIn(projectId, target.id).isEmpty());
    EXPECT_EQ(lines.back().outcome, QStringLiteral("1 failed"));
}

TEST_F(AlbumHandOverTest, AnAlbumTakesNoMoreThanFiftyPages)
{
    const QString projectId = uniqueId();
    std::vector<Pick> picks;
    for (int i = 1; i <= 4; ++i)
        picks.push_back(pick(projectFile(projectId, QStringLiteral("n%1.jpg").arg(i), pictureOf({20, 20}))));
    openWithPicks(projectId, picks);
    const auto target = createAlbum(projectId, QStringLiteral("Full"));
    // With 48 pages stored there is room for two of the four picks. The first two in picking
    // order, n1 and n2, get in; n3 and n4 are refused with the reason in the notice.
    for (int order = 1; order <= 48; ++order)
        addStoredPage(target.id, order, QStringLiteral("p%1.jpg").arg(order));

    ASSERT_TRUE(openAlbumDialog());
    handOverTo(0, 2);

    EXPECT_EQ(snackBars.texts(), QStringList({"Successfully added 2 files to Full",
                                              "Failed to add 2 files (Album cannot have more than 50 pages)"}));
    const auto pages = pagesOf(target.id);
    ASSERT_EQ(pages.size(), 50);
    EXPECT_EQ(pages.back().fileName, QStringLiteral("n2.jpg"));
    // The 48 stored pages have no pictures of their own, so two objects mean that the refused
    // files left none behind.
    EXPECT_EQ(objectsIn(projectId, target.id).size(), 2);
    EXPECT_EQ(statuses().back(), QStringLiteral("Upload completed! 2 successful, 2 failed."));
}

TEST_F(AlbumHandOverTest, NothingPickedOrOutsideTheProjectGivesTheRedNoticeAndKeepsTheDialog)
{
    const QString projectId = uniqueId();
    // The document names a file outside the project's folder: it is never sent.
    openWithPicks(projectId, {pick(writeFile(uniqueId() + QStringLiteral("/secret.jpg"), pictureOf({20, 20})))});
    const auto target = createAlbum(projectId, QStringLiteral("Any"));
    ASSERT_TRUE(openAlbumDialog());
    // Tapped directly, since the dialog is meant to stay open and handOverTo() would wait in vain
    // for it to close.
    tapAlbum(albumDialog(), 0);
    ASSERT_TRUE(waitFor([&] { return !snackBars.shown.empty(); }));
    EXPECT_EQ(snackBars.texts(), QStringList({"No customer picked files to add"}));
    EXPECT_EQ(snackBars.shown.back().colour, core::AppColors::error.name());
    EXPECT_TRUE(albumDialog());
    EXPECT_TRUE(objectsIn(projectId, target.id).isEmpty());
}

TEST_F(AlbumHandOverTest, APanelGoneDuringTheRunGetsNoDialogChangeAndNoNotice)
{
    // One file to a batch puts a pause between the two files, which gives the test a fixed point
    // at which to remove the panel.
    useBatchSize(1);
    const QString projectId = uniqueId();
    openWithPicks(projectId, {pick(projectFile(projectId, QStringLiteral("a.jpg"), pictureOf({20, 20}))),
                              pick(projectFile(projectId, QStringLiteral("b.jpg"), pictureOf({20, 20})))});
    const auto target = createAlbum(projectId, QStringLiteral("Gone"));
    ASSERT_TRUE(openAlbumDialog());
    tapAlbum(albumDialog(), 0);
    // The run waits in its pause after the first batch; the panel goes meanwhile.
    ASSERT_TRUE(waitFor([&] { return std::count(clock.waits().begin(), clock.waits().end(), milliseconds(100)) == 1; }));
    delete section;
    // Ends the pause, so the run wakes up with its panel gone. It must stop there: the last status
    // is still that of batch 1, and the album keeps the one page already added while the second
    // file is not sent.
    clock.advance();
    EXPECT_TRUE(settle());
    EXPECT_TRUE(snackBars.shown.empty());
    EXPECT_EQ(statuses().back(), QStringLiteral("Batch 1 completed. 1 successful, 0 failed."));
    EXPECT_EQ(pagesOf(target.id).size(), 1);
}

} // namespace
} // namespace kv::test
