/*
 * Runs the album store against Firestore documents and storage objects and checks both its answers
 * and what it leaves behind. An album's pages live in two places: one document per page, which
 * holds the full list, and an array in the album document, which page writers cut to the first
 * five. Albums may also have pages in the array alone, and the tests follow how reading, listing,
 * adding and removing treat them. The rest covers share PINs, the page limit under concurrent
 * additions, and which files a removal or deletion may touch.
 */
#include "album_fixture.h"

#include "features/digital_album/domain/usecases/add_page_to_album_usecase.h"
#include "features/digital_album/data/repositories/digital_album_repository_impl.h"

namespace kv::test {
namespace {

using namespace kv::digital_album;

// No test here uploads a file for this address, so a page that uses it has an image address but no
// stored object behind it.
const QString kImage = QStringLiteral("http://127.0.0.1:1/v0/b/none/o/x?alt=media&token=t");

TEST_F(AlbumTest, NewAlbumDocument)
{
    const DigitalAlbumModel album = createAlbum();
    // A UUID without braces has 32 hexadecimal digits and 4 hyphens, which makes 36 characters.
    EXPECT_EQ(album.id.size(), 36);
    const cloud::DocumentSnapshot doc = albumDocument(album.id);
    ASSERT_TRUE(doc.exists());
    EXPECT_TRUE(doc.get(QStringLiteral("description")).isNull());
    EXPECT_TRUE(doc.get(QStringLiteral("pages")).toList().empty());
    EXPECT_TRUE(doc.get(QStringLiteral("pdfUrl")).isNull());
    EXPECT_TRUE(doc.get(QStringLiteral("sharePin")).isNull());
    EXPECT_EQ(doc.get(QStringLiteral("status")).toString(), QStringLiteral("draft"));
    // Equal values require one time for both fields; two separate clock readings could differ.
    EXPECT_EQ(doc.get(QStringLiteral("createdAt")), doc.get(QStringLiteral("updatedAt")));
    const DigitalAlbumModel read = await(store.getAlbum(album.id)).value();
    // The pages are taken from the album just read, so a difference there cannot fail the
    // comparison, while the remaining fields must survive the round trip.
    EXPECT_EQ(read, album.copyWith({.pages = read.pages}));
}

// Seven pages are used so that two lie beyond the array's five. After each kind of page write the
// test compares the answer, the array and the page documents, because a writer that updates only
// one of them leaves the album inconsistent.
TEST_F(AlbumTest, ArrayHoldsFirstFivePagesAfterEachPageWriter)
{
    const QString id = createAlbum().id;
    QStringList added;
    DigitalAlbumModel album;
    for (int i = 1; i <= 7; ++i) {
        album = addPage(id, kImage, i);
        // Orders rise from 1 to 7, so the page just added is the last of the returned list and its
        // generated id can be read there.
        added << album.pageList().last().id;
    }
    EXPECT_EQ(idsOf(album), added);
    EXPECT_EQ(arrayIds(id), added.mid(0, 5));
    EXPECT_EQ(documentIds(id), added);

    QStringList reversed = added;
    std::reverse(reversed.begin(), reversed.end());
    album = await(store.reorderAlbumPages(id, reversed)).value();
    EXPECT_EQ(idsOf(album), reversed);
    // Reordering numbers the pages by their place in the given list, starting at 0: seven pages
    // get 0 to 6, not the 1 to 7 they were added with.
    EXPECT_EQ(album.pageList().first().order, 0);
    EXPECT_EQ(album.pageList().last().order, 6);
    EXPECT_EQ(arrayIds(id), reversed.mid(0, 5));
    EXPECT_EQ(documentIds(id), reversed);

    album = await(store.removePageFromAlbum(id, reversed[0])).value();
    EXPECT_EQ(idsOf(album), reversed.mid(1));
    // Removing the first page lets the sixth move up into the array. With pages p7 to p1 in
    // reversed order, the array goes from p7..p3 to p6..p2, so the writer must refill it from the
    // full list and not just drop an entry.
    EXPECT_EQ(arrayIds(id), reversed.mid(1, 5));
    EXPECT_EQ(documentIds(id), reversed.mid(1));

    // Where a page of order 0 lands depends on the orders the removal left, so the array is
    // compared with the answer's own sequence and not with a fixed place.
    album = addPage(id, kImage, 0);
    EXPECT_EQ(album.pageList().size(), 7);
    EXPECT_EQ(documentIds(id).size(), 7);
    EXPECT_EQ(arrayIds(id), idsOf(album).mid(0, 5));

    const DigitalAlbumModel written = await(store.updateAlbum(album)).value();
    EXPECT_GE(written.updatedAt, album.updatedAt);
    // Updating the whole album writes the list it is given, so here the array holds all seven
    // pages and not the first five.
    EXPECT_EQ(arrayIds(id), idsOf(album));
}

TEST_F(AlbumTest, ReorderIsAllOrNothing)
{
    const QString id = createAlbum().id;
    for (int i = 1; i <= 3; ++i)
        addPage(id, kImage, i);
    const QStringList before = documentIds(id);
    // The unknown id stands between two real ones, so a writer that stored orders one at a time
    // would already have moved the third page before failing. Both the documents and the array
    // must still show the old sequence.
    const auto refused = await(store.reorderAlbumPages(id, {before[2], QStringLiteral("nope"), before[0]}));
    ASSERT_TRUE(refused.isFailure());
    EXPECT_EQ(refused.failure()->message(), QStringLiteral("Page not found: nope"));
    EXPECT_EQ(documentIds(id), before);
    EXPECT_EQ(arrayIds(id), before);

    // An empty list leaves nothing to reorder, yet the missing album must still be reported.
    const auto missing = await(store.reorderAlbumPages(QStringLiteral("no-such-album"), {}));
    EXPECT_EQ(missing.failure()->message(), QStringLiteral("Album not found"));
}

// An album written before page documents existed: its pages only in the array.
QString seedLegacyAlbum(cloud::Firestore firestore, const QString& projectId, int pages)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ValueList array;
    for (int i = 0; i < pages; ++i) {
        array.emplace_back(AlbumPageModel{.id = QStringLiteral("old%1").arg(i),
                                          .imageUrl = kImage,
                                          .order = i,
                                          .uploadedAt = core::DateTime::now()}
                               .toMap());
    }
    DigitalAlbumModel album{.id = id, .projectId = projectId, .name = QStringLiteral("Old"), .createdAt = core::DateTime::now(),
                            .updatedAt = core::DateTime::now()};
    cloud::Fields fields = album.toMap();
    // The array is set on the finished field map, so it holds the full number of pages asked for,
    // even the seven of the removal tests, which is more than page writers keep.
    cloud::setField(fields, QStringLiteral("pages"), Value(std::move(array)));
    // Only the album document is written. No page documents are created, which is what makes the
    // album array-only.
    await(firestore.collection(QStringLiteral("digital_albums")).doc(id).set(fields));
    return id;
}

TEST_F(AlbumTest, ArrayOnlyAlbumsMoveIntoPageDocuments)
{
    const QString id = seedLegacyAlbum(firestore, projectId, 3);
    EXPECT_EQ(idsOf(await(store.getAlbum(id)).value()), QStringList({"old0", "old1", "old2"}));
    // Reading the album answers from the array but moves nothing, so this reorder meets an album
    // without page documents. It must fail even though old2 is in the array.
    const auto reorder = await(store.reorderAlbumPages(id, {QStringLiteral("old2")}));
    ASSERT_TRUE(reorder.isFailure());
    EXPECT_TRUE(reorder.failure()->message().startsWith(QStringLiteral("Failed to reorder pages: "))) << reorder.failure()->message().toStdString();
    // Neither the read nor the refused reorder may leave page documents behind.
    EXPECT_TRUE(documentIds(id).isEmpty());

    const auto listed = await(store.getAlbumsByProject(projectId));
    ASSERT_TRUE(listed.isValue());
    EXPECT_EQ(idsOf(listed.value().first()), QStringList({"old0", "old1", "old2"}));
    // Listing also starts the move into page documents, but its answer does not wait for that to
    // finish, so the test polls for up to ten seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return documentIds(id).size() == 3; }, 10000));

    // A second legacy album gets its pages moved by an addition, in the same write.
    const QString other = seedLegacyAlbum(firestore, projectId, 2);
    const DigitalAlbumModel grown = addPage(other, kImage, 3);
    // Only the first two ids are known beforehand; the added page gets a generated one, so it is
    // counted below instead of named.
    EXPECT_EQ(idsOf(grown).mid(0, 2), QStringList({"old0", "old1"}));
    EXPECT_EQ(documentIds(other).size(), 3);
    EXPECT_EQ(idsOf(await(store.getAlbum(other)).value()), idsOf(grown));
}

// A page removed from a seven-page album whose pages are only in its array.
class ArrayOnlyRemovalTest : public AlbumTest, public ::testing::WithParamInterface<int> {};

TEST_P(ArrayOnlyRemovalTest, KeepsEveryOtherPage)
{
    const QString id = seedLegacyAlbum(firestore, projectId, 7);
    const QString removed = QStringLiteral("old%1").arg(GetParam());
    QStringList expected;
    for (int i = 0; i < 7; ++i)
        expected << QStringLiteral("old%1").arg(i);
    expected.removeOne(removed);

    // The removal has to move the remaining pages into documents before the array is cut to five,
    // or pages past the fifth would be lost. Removing old3 leaves six documents, old0 to old2 and
    // old4 to old6, and the array old0, old1, old2, old4, old5.
    const auto answer = await(store.removePageFromAlbum(id, removed));
    ASSERT_TRUE(answer.isValue()) << answer.failure()->message().toStdString();
    EXPECT_EQ(idsOf(answer.value()), expected);
    EXPECT_EQ(documentIds(id), expected);
    EXPECT_EQ(arrayIds(id), expected.mid(0, 5));
    EXPECT_EQ(idsOf(await(store.getAlbum(id)).value()), expected);
    const auto listed = await(store.getAlbumsByProject(projectId));
    ASSERT_TRUE(listed.isValue());
    // Six pages are expected while the array holds five, so the listing can only be right if it
    // reads the page documents.
    EXPECT_EQ(idsOf(listed.value().first()), expected);
}

// The indexes cover the first page, one inside the leading five, the first one past them and the
// last.
INSTANTIATE_TEST_SUITE_P(RemovedPage, ArrayOnlyRemovalTest, ::testing::Values(0, 3, 5, 6));

TEST_F(AlbumTest, AnUnreadableAlbumFailsTheWholeList)
{
    createAlbum();
    const QString broken = createAlbum().id;
    // An integer where a timestamp belongs makes this album unreadable. The other album of the
    // project stays intact, so the failure below shows that one bad document fails the list
    // instead of being skipped.
    await(firestore.collection(QStringLiteral("digital_albums")).doc(broken).update(
        cloud::makeFields({{QStringLiteral("createdAt"), Value(int64_t(1))}})));
    const auto listed = await(store.getAlbumsByProject(projectId));
    ASSERT_TRUE(listed.isFailure());
    EXPECT_TRUE(listed.failure()->message().startsWith(QStringLiteral("Failed to get albums: ")));
    // A project without albums is a success with an empty list, not a failure.
    EXPECT_TRUE(await(store.getAlbumsByProject(QStringLiteral("empty-project"))).value().isEmpty());

    // A deletion that cannot read the album deletes nothing.
    const auto deleted = await(store.deleteAlbum(broken));
    ASSERT_TRUE(deleted.isFailure());
    EXPECT_TRUE(deleted.failure()->message().startsWith(QStringLiteral("Failed to delete digital album: ")));
    EXPECT_TRUE(albumDocument(broken).exists());
}

TEST_F(AlbumTest, RemovingPagesDeletesOnlyFilesOfTheAlbumFolder)
{
    const QString id = createAlbum().id;
    // This file belongs to the project but lies outside the album's folder, so removing a page
    // that points to it must leave it in place.
    const QString raw = QStringLiteral("projects/") + projectId + QStringLiteral("/raw.jpg");
    const QString rawUrl = stored(raw, pictureBytes({20, 20}));
    const QString image = albumFolder(id) + QStringLiteral("pages/page_1");
    const QString thumb = albumFolder(id) + QStringLiteral("thumbnails/thumb_1.jpg");
    const QString imageUrl = stored(image, pictureBytes({20, 20}));
    const QString thumbUrl = stored(thumb, pictureBytes({20, 20}));
    const QString gone = stored(albumFolder(id) + QStringLiteral("pages/gone"), pictureBytes({20, 20}));
    // Uploading and then deleting the file gives a well-formed address inside the album's folder
    // that no longer leads to an object.
    await(storage.refFromURL(gone).remove());

    const QString handedOver = addPage(id, rawUrl, 1, rawUrl).pageList().last().id;
    const QString own = addPage(id, imageUrl, 2, thumbUrl).pageList().last().id;
    // This page shares its thumbnail with the page before it. Removing that page first deletes the
    // thumbnail, so by the time this one is removed both of its files are missing; the order of
    // the removals matters.
    const QString missingFiles = addPage(id, gone, 3, thumbUrl).pageList().last().id;

    EXPECT_TRUE(await(store.removePageFromAlbum(id, handedOver)).isValue());
    EXPECT_TRUE(objectExists(raw));
    EXPECT_TRUE(await(store.removePageFromAlbum(id, own)).isValue());
    EXPECT_FALSE(objectExists(image));
    EXPECT_FALSE(objectExists(thumb));
    // Both files already gone: still removed.
    const auto last = await(store.removePageFromAlbum(id, missingFiles));
    ASSERT_TRUE(last.isValue());
    EXPECT_TRUE(last.value().pageList().isEmpty());
    EXPECT_TRUE(arrayIds(id).isEmpty());
    EXPECT_TRUE(documentIds(id).isEmpty());

    const auto unknown = await(store.removePageFromAlbum(id, QStringLiteral("p9")));
    // An unknown page is reported here with the operation's prefix and the exception text, unlike
    // the bare message that reordering gives.
    EXPECT_EQ(unknown.failure()->message(), QStringLiteral("Failed to remove page: Exception: Page not found: p9"));
}

TEST_F(AlbumTest, SharesDrawDistinctPinsAndDeactivateEarlierOnes)
{
    const DigitalAlbumModel album = createAlbum();
    // A QCoro task starts running when it is created, so all eight share creations are under way
    // before the first is awaited.
    std::vector<QCoro::Task<core::Result<AlbumShareModel>>> running;
    for (int i = 0; i < 8; ++i)
        running.push_back(store.createAlbumShare(album.id));
    QStringList pins;
    for (auto& task : running) {
        const auto share = await(std::move(task));
        ASSERT_TRUE(share.isValue());
        EXPECT_EQ(share.value().sharePin.size(), 6);
        EXPECT_TRUE(share.value().shareUrl.endsWith(QStringLiteral("/app/albums/") + share.value().sharePin));
        pins << share.value().sharePin;
    }
    pins.removeDuplicates();
    // Eight entries remain after removing duplicates only if no two creations drew the same PIN.
    EXPECT_EQ(pins.size(), 8);

    const auto records = await(firestore.collection(QStringLiteral("album_shares"))
                                   .where(QStringLiteral("albumId"), Value(album.id))
                                   .get());
    EXPECT_EQ(records.size(), 8);
    int active = 0;
    for (const auto& record : records.docs())
        active += record.get(QStringLiteral("isActive")).toBool() ? 1 : 0;
    // Earlier shares are kept as inactive records, so eight exist but one is active. Which
    // creation ends up active is not fixed, so the album is only checked for having a PIN.
    EXPECT_EQ(active, 1);
    const DigitalAlbumModel shared = await(store.getAlbum(album.id)).value();
    EXPECT_EQ(shared.status, AlbumStatus::shared);
    EXPECT_TRUE(shared.sharePin.has_value());

    EXPECT_TRUE(await(store.deleteAlbum(album.id)).value());
    const auto after = await(firestore.collection(QStringLiteral("album_shares"))
                                 .where(QStringLiteral("albumId"), Value(album.id))
                                 .where(QStringLiteral("isActive"), Value(true))
                                 .get());
    // Deleting the album must also switch off its last active share, or a PIN would outlive the
    // album it opens.
    EXPECT_TRUE(after.empty());
    EXPECT_EQ(await(store.createAlbumShare(album.id)).failure()->message(), QStringLiteral("Album not found"));
}

TEST_F(AlbumTest, AddsRacingOnAnAlmostFullAlbumStopAtFifty)
{
    const QString id = createAlbum().id;
    // 48 pages straight into the store.
    cloud::WriteBatch batch = firestore.batch();
    // Writing the documents directly bypasses the use case and leaves the album document's own
    // array untouched, so the limit has to be judged by the page documents.
    for (int i = 0; i < 48; ++i) {
        const AlbumPageModel page{.id = QStringLiteral("s%1").arg(i), .imageUrl = kImage, .order = i,
                                  .uploadedAt = core::DateTime::now()};
        batch.set(firestore.collection(QStringLiteral("digital_albums/") + id + QStringLiteral("/pages")).doc(page.id),
                  page.toMap());
    }
    await(batch.commit());
    // The fixture owns the store, so the shared pointer gets a deleter that does nothing; a normal
    // one would try to delete an object it does not own.
    const auto repository = std::make_shared<DigitalAlbumRepositoryImpl>(
        std::shared_ptr<DigitalAlbumRemoteDatasource>(&store, [](auto*) {}));
    // The local object hides the helper of the same name, so the additions below pass through the
    // use case and its checks.
    AddPageToAlbumUsecase addPage(repository);
    std::vector<QCoro::Task<core::Result<DigitalAlbumEntity>>> running;
    for (int i = 0; i < 4; ++i)
        running.push_back(addPage.call({.albumId = id, .imageUrl = kImage, .order = 49 + i,
                                        .fileName = QStringLiteral("a.jpg"), .fileSizeBytes = 10}));
    int added = 0;
    for (auto& task : running) {
        const auto result = await(std::move(task));
        if (result.isValue())
            ++added;
        else
            EXPECT_EQ(result.failure()->kind(), kv::core::FailureKind::validation);
    }
    // With 48 pages stored, two of the four additions reach the limit of 50 and the other two must
    // fail validation. Checking the count before writing, without guarding against parallel
    // additions, could let all four in and leave 52.
    EXPECT_EQ(added, 2);
    EXPECT_EQ(documentIds(id).size(), 50);
}

TEST_F(AlbumTest, DeletionRemovesTheDocumentAndTheAlbumFolder)
{
    const QString id = createAlbum().id;
    // Another album of the same project has a file beside this album's folder, and the deletion
    // must not reach it.
    stored(QStringLiteral("projects/") + projectId + QStringLiteral("/albums/other/pages/p"), "x");
    const QString image = stored(albumFolder(id) + QStringLiteral("pages/page_1"), pictureBytes({20, 20}));
    stored(albumFolder(id) + QStringLiteral("thumbnails/thumb_1.jpg"), "t");
    stored(albumFolder(id) + QStringLiteral("album_1.pdf"), "%PDF");
    stored(albumFolder(id) + QStringLiteral("OLD.PDF"), "%PDF");
    stored(albumFolder(id) + QStringLiteral("extra/deep/file"), "e");
    // All seven pages name the same image, so the deletion meets one file several times, and two
    // of the pages are found only as documents.
    for (int order = 1; order <= 7; ++order)
        addPage(id, image, order);
    ASSERT_EQ(documentIds(id).size(), 7);

    EXPECT_TRUE(await(store.deleteAlbum(id)).value());
    EXPECT_FALSE(albumDocument(id).exists());
    EXPECT_TRUE(documentIds(id).isEmpty());
    EXPECT_TRUE(objectNames(albumFolder(id)).isEmpty());
    // The nested folder is listed through its own reference, to show that the deletion went below
    // the album's direct subfolders.
    EXPECT_TRUE(await(storage.ref(albumFolder(id) + QStringLiteral("extra/deep")).listAll()).items.empty());
    EXPECT_TRUE(objectExists(QStringLiteral("projects/") + projectId + QStringLiteral("/albums/other/pages/p")));
    EXPECT_EQ(await(store.getAlbum(id)).failure()->message(), QStringLiteral("Album not found"));
    // A second deletion finds no album, deletes no files and still answers true.
    EXPECT_TRUE(await(store.deleteAlbum(id)).value());
}

} // namespace
} // namespace kv::test
