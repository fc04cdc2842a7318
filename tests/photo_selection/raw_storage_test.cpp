/*
 * Runs the datasource's uploads and removals against Storage and checks which path each object
 * gets, what it carries and what a removal takes away. A file aims for projects/P/name and moves
 * to projects/P/nodeId/name when the plain path holds an object of another node or of no node. The
 * nodeId metadata on the object decides whose it is, both when an upload looks for an object to
 * reuse and when a removal picks one to delete. Each test takes fresh project ids, so every path
 * starts out free.
 */
#include "photo_selection_fixture.h"

#include "features/photo_selection/data/datasources/content_type_sniffer.h"

namespace kv::test {
namespace {

using photo_selection::RawUploadFile;

// The leading signature is what content type detection goes by. The text behind it is filler, and
// tests append more to it to vary a file's contents.
const QByteArray kJpeg = QByteArray::fromHex("FFD8FFE000104A464946") + QByteArray("jpeg bytes");
const QByteArray kPng = QByteArray::fromHex("89504E470D0A1A0A") + QByteArray("png bytes");

class RawStorageTest : public PhotoSelectionTest {
protected:
    // Uploads and returns the URLs in the order of the given files. A failure is recorded without
    // stopping the test and yields an empty list, so callers check the size before they index.
    QStringList upload(const QString& projectId, const QList<RawUploadFile>& files)
    {
        const auto result = await(datasource.uploadRawFiles(projectId, files));
        EXPECT_TRUE(result.isValue()) << failureOf(result).toStdString();
        return result.isValue() ? result.value() : QStringList();
    }
    static QString pathOfUrl(const QString& url) { return cloud::Storage::instance().refFromURL(url).fullPath(); }
};

// Two separate calls upload files of one name. The first finds the plain path free; the second
// finds it held by nodeA and puts its object under nodeB.
TEST_F(RawStorageTest, SameNamedFilesFromTwoFoldersGetTheirOwnObjects)
{
    const QString project = uniqueId();
    const QString a = writeFile(project + QStringLiteral("/a/IMG_1.jpg"), kJpeg + "A");
    const QString b = writeFile(project + QStringLiteral("/b/IMG_1.jpg"), kJpeg + "B");

    const QStringList first = upload(project, {{a, QStringLiteral("nodeA")}});
    const QStringList second = upload(project, {{b, QStringLiteral("nodeB")}});
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(pathOfUrl(first[0]), QStringLiteral("projects/%1/IMG_1.jpg").arg(project));
    EXPECT_EQ(pathOfUrl(second[0]), QStringLiteral("projects/%1/nodeB/IMG_1.jpg").arg(project));
    // Had the second upload overwritten the first object, this mark would read nodeB.
    EXPECT_EQ(objectAt(pathOfUrl(first[0]))->customMetadata.value(QStringLiteral("nodeId")), QStringLiteral("nodeA"));
    EXPECT_EQ(objectAt(pathOfUrl(second[0]))->customMetadata.value(QStringLiteral("nodeId")), QStringLiteral("nodeB"));
    // The one extra byte is the letter appended to kJpeg.
    EXPECT_EQ(objectAt(pathOfUrl(first[0]))->size, kJpeg.size() + 1);

    // Each finds its own object again, whichever path it lies at.
    EXPECT_EQ(upload(project, {{b, QStringLiteral("nodeB")}, {a, QStringLiteral("nodeA")}}),
        (QStringList{second[0], first[0]}));
}

// Checks that the choice of a free path holds when two uploads overlap, where both could otherwise
// see the plain path as free and one would overwrite the other.
TEST_F(RawStorageTest, SameNamedFilesUploadedTogetherNeverShareAPath)
{
    const QString project = uniqueId();
    const QString a = writeFile(project + QStringLiteral("/a/same.jpg"), kJpeg + "A");
    const QString b = writeFile(project + QStringLiteral("/b/same.jpg"), kJpeg + "B");
    // Two calls at once, as the upload pool runs them, and two files in one call.
    auto one = datasource.uploadRawFiles(project, {{a, QStringLiteral("n1")}});
    // This call is made before the first is awaited; awaiting in between would run them one after
    // the other and test nothing new.
    auto two = datasource.uploadRawFiles(project, {{b, QStringLiteral("n2")}});
    const auto r1 = await(std::move(one));
    const auto r2 = await(std::move(two));
    ASSERT_TRUE(r1.isValue() && r2.isValue());
    // Which call wins the plain path is left open, so the paths are only compared with each other.
    EXPECT_NE(pathOfUrl(r1.value()[0]), pathOfUrl(r2.value()[0]));
    // Both marks must survive: distinct URLs alone would not show that each object belongs to the
    // node that uploaded it.
    EXPECT_EQ(objectAt(pathOfUrl(r1.value()[0]))->customMetadata.value(QStringLiteral("nodeId")), QStringLiteral("n1"));
    EXPECT_EQ(objectAt(pathOfUrl(r2.value()[0]))->customMetadata.value(QStringLiteral("nodeId")), QStringLiteral("n2"));

    // A new project makes the plain path free again. Within one call the list order decides, so n1
    // gets same.jpg and n2 gets n2/same.jpg.
    const QString other = uniqueId();
    const QStringList both = upload(other, {{a, QStringLiteral("n1")}, {b, QStringLiteral("n2")}});
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(pathOfUrl(both[0]), QStringLiteral("projects/%1/same.jpg").arg(other));
    EXPECT_EQ(pathOfUrl(both[1]), QStringLiteral("projects/%1/n2/same.jpg").arg(other));
}

// An object already marked with the node's id counts as uploaded, whatever the local file now
// holds.
TEST_F(RawStorageTest, SyncingAFileAgainReusesItsObjectWithoutUploading)
{
    const QString project = uniqueId();
    const QString file = writeFile(project + QStringLiteral("/again.jpg"), kJpeg + "first");
    const QStringList first = upload(project, {{file, QStringLiteral("n")}});
    const auto stored = objectAt(pathOfUrl(first[0]));
    // The size and time are read from this value below, so it must hold an object.
    ASSERT_TRUE(stored.has_value());

    // New bytes at the same place: an upload would change the object's size and time.
    writeFile(project + QStringLiteral("/again.jpg"), kJpeg + "second, longer");
    EXPECT_EQ(upload(project, {{file, QStringLiteral("n")}}), first);
    const auto after = objectAt(pathOfUrl(first[0]));
    // The second text is 14 bytes against 5 for the first, so an upload would have made the object
    // 9 bytes larger.
    EXPECT_EQ(after->size, stored->size);
    EXPECT_EQ(after->updated, stored->updated);
}

// An object without a nodeId may belong to anything, so it counts as taken: the upload goes to the
// node's own folder.
TEST_F(RawStorageTest, AnObjectOfNoNodeIsNotTakenOver)
{
    const QString project = uniqueId();
    const QString legacyPath = QStringLiteral("projects/%1/old.jpg").arg(project);
    const QString source = writeFile(project + QStringLiteral("/old.jpg"), kJpeg);
    // Stored directly and without metadata, which is what leaves the object unmarked.
    await(cloud::Storage::instance().ref(legacyPath).putFile(source).result());

    const QStringList urls = upload(project, {{source, QStringLiteral("n")}});
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(pathOfUrl(urls[0]), QStringLiteral("projects/%1/n/old.jpg").arg(project));
    // The old object must not be stamped with the node's id either, or a later removal of that
    // node could delete it.
    EXPECT_TRUE(objectAt(legacyPath)->customMetadata.isEmpty());
}

// Both names lie about their contents, so a type taken from the extension would fail both checks.
TEST_F(RawStorageTest, ObjectsTakeTheContentTypeOfTheirBytes)
{
    const QString project = uniqueId();
    // A compressed copy keeps its ".png" name but holds JPEG data.
    const QString jpegNamedPng = writeFile(project + QStringLiteral("/photo.png"), kJpeg);
    const QString png = writeFile(project + QStringLiteral("/real.jpg"), kPng);
    const QStringList urls = upload(project, {{jpegNamedPng, QStringLiteral("n1")}, {png, QStringLiteral("n2")}});
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(objectAt(pathOfUrl(urls[0]))->contentType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(objectAt(pathOfUrl(urls[1]))->contentType, QStringLiteral("image/png"));
    // Bytes with no known signature get the generic binary type.
    EXPECT_EQ(photo_selection::contentTypeOfBytes("plain text"), QStringLiteral("application/octet-stream"));
}

TEST_F(RawStorageTest, EmptyListAndUnreadableOrUnsafeFiles)
{
    const QString project = uniqueId();
    // No files is a success with no URLs; upload() would record a failure here.
    EXPECT_EQ(upload(project, {}), QStringList());

    // Nothing is ever written at this path, so reading the file is what fails.
    const QString vanished = QDir::home().filePath(QStringLiteral("files/never-written.jpg"));
    const auto missing = await(datasource.uploadRawFiles(project, {{vanished, QStringLiteral("n")}}));
    ASSERT_TRUE(missing.isFailure());
    EXPECT_TRUE(missing.failure()->message().startsWith(QStringLiteral("Failed to upload files: ")))
        << missing.failure()->message().toStdString();

    // The file itself is readable, so the failures below can only come from the ids.
    const QString file = writeFile(project + QStringLiteral("/ok.jpg"), kJpeg);
    // The node id can become a folder in the object path. One that climbs up, adds a level or is
    // empty would lead outside the node's own place, so it is refused.
    for (const RawUploadFile& bad : {RawUploadFile{file, QStringLiteral("../x")},
             RawUploadFile{file, QStringLiteral("a/b")}, RawUploadFile{file, QString()}})
        EXPECT_TRUE(await(datasource.uploadRawFiles(project, {bad})).isFailure()) << bad.nodeId.toStdString();
    // The project id is a path segment too and is held to the same rule.
    EXPECT_TRUE(await(datasource.uploadRawFiles(QStringLiteral(".."), {{file, QStringLiteral("n")}})).isFailure());
}

// Removing f empties B, and removing B empties A, so both folders go. E was empty before the
// removal and stays, since only folders emptied by it are pruned.
TEST_F(RawStorageTest, RemovalPrunesEmptiedFoldersAndDeletesTheObject)
{
    const QString project = uniqueId();
    const QString file = writeFile(project + QStringLiteral("/f.jpg"), kJpeg);
    // value(0) gives an empty string when the upload failed, where indexing would stop the whole
    // run.
    const QString url = upload(project, {{file, QStringLiteral("f")}}).value(0);
    const RemoteObjectEntity f = remoteFile(QStringLiteral("f"), QStringLiteral("f.jpg"), url);
    writeDocument(project,
        cloud::makeFields({{"id", project},
            {"remoteFiles",
                Value(mapsOf(RemoteObjectList{remoteFolder(QStringLiteral("A"), QStringLiteral("A"),
                                                  {remoteFolder(QStringLiteral("B"), QStringLiteral("B"), {f})}),
                    remoteFolder(QStringLiteral("E"), QStringLiteral("E"), {})}))}}));

    const auto result = await(datasource.deleteRemoteFile(project, {f}));
    ASSERT_TRUE(result.isValue()) << failureOf(result).toStdString();
    const ValueList stored = storedTree(project, QStringLiteral("remoteFiles"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["id"].toString(), QStringLiteral("E"));
    EXPECT_FALSE(objectAt(pathOfUrl(url)).has_value());
}

// The wanted end state is already reached in Storage, so a missing object must not keep the entry
// in the document.
TEST_F(RawStorageTest, RemovalOfAnObjectAlreadyGoneStillPrunes)
{
    const QString project = uniqueId();
    const QString file = writeFile(project + QStringLiteral("/g.jpg"), kJpeg);
    const QString url = upload(project, {{file, QStringLiteral("g")}}).value(0);
    // Deletes the object behind the datasource's back, while the node still carries its URL.
    await(cloud::Storage::instance().refFromURL(url).remove());
    const RemoteObjectEntity g = remoteFile(QStringLiteral("g"), QStringLiteral("g.jpg"), url);
    writeDocument(project, cloud::makeFields({{"remoteFiles", Value(mapsOf(RemoteObjectList{g}))}}));

    const auto result = await(datasource.deleteRemoteFile(project, {g}));
    ASSERT_TRUE(result.isValue()) << failureOf(result).toStdString();
    EXPECT_TRUE(storedTree(project, QStringLiteral("remoteFiles")).empty());
}

// A URL in the document is not enough to delete an object. The entry is still removed from the
// tree each time, and the removal succeeds.
TEST_F(RawStorageTest, ForeignOrOutOfProjectUrlsDeleteNothing)
{
    const QString project = uniqueId();
    const QString elsewhere = uniqueId();
    const QString file = writeFile(project + QStringLiteral("/x.jpg"), kJpeg);
    // Another project's object, and an object of this project that belongs to another node,
    // both at paths the node's name would also reach.
    const QString otherProjectUrl = upload(elsewhere, {{file, QStringLiteral("x")}}).value(0);
    // The plain path is free in this project, so this object lies at projects/P/x.jpg, just where
    // a lookup by the name x.jpg would go.
    const QString otherNodeUrl = upload(project, {{file, QStringLiteral("someoneElse")}}).value(0);
    const QString bucket = cloud::Storage::instance().bucket();
    const QStringList urls{
        otherProjectUrl,
        otherNodeUrl,
        QStringLiteral("https://example.invalid/v0/b/%1/o/projects%2F%2%2Fx.jpg?alt=media&token=t")
            .arg(bucket, project),
        QString(otherNodeUrl)
            .replace(QStringLiteral("/b/") + bucket + QLatin1Char('/'), QStringLiteral("/b/other-bucket/")),
        QStringLiteral("not a url"),
    };
    for (const QString& url : urls) {
        const RemoteObjectEntity node = remoteFile(QStringLiteral("x"), QStringLiteral("x.jpg"), url);
        // Each round writes the tree anew, because the round before removed its only entry.
        writeDocument(project, cloud::makeFields({{"remoteFiles", Value(mapsOf(RemoteObjectList{node}))}}));
        ASSERT_TRUE(await(datasource.deleteRemoteFile(project, {node})).isValue()) << url.toStdString();
        EXPECT_TRUE(storedTree(project, QStringLiteral("remoteFiles")).empty());
        // Both objects are checked after every URL, so the message tells which one caused a loss.
        EXPECT_TRUE(objectAt(pathOfUrl(otherProjectUrl)).has_value()) << url.toStdString();
        EXPECT_TRUE(objectAt(pathOfUrl(otherNodeUrl)).has_value()) << url.toStdString();
    }
}

// Without a URL the removal looks for the object at paths made from the node's id and name, and
// deletes what it finds only if the nodeId mark matches.
TEST_F(RawStorageTest, FallbackPathsAreDeletedOnlyForTheirOwnNode)
{
    const QString project = uniqueId();
    const QString file = writeFile(project + QStringLiteral("/y.jpg"), kJpeg);
    const QString own = upload(project, {{file, QStringLiteral("mine")}}).value(0);
    const QString legacy = QStringLiteral("projects/%1/compressed_y.jpg").arg(project);
    // Stored without metadata, so no node owns it.
    await(cloud::Storage::instance().ref(legacy).putFile(file).result());

    // No URL: the node's own object goes, the unmarked "compressed_" one stays.
    ASSERT_TRUE(
        await(datasource.deleteRemoteFile(project, {remoteFile(QStringLiteral("mine"), QStringLiteral("y.jpg"))}))
            .isValue());
    EXPECT_FALSE(objectAt(pathOfUrl(own)).has_value());
    EXPECT_TRUE(objectAt(legacy).has_value());

    // Another node's same-named object is never a fallback.
    const QString theirs = upload(project, {{file, QStringLiteral("theirs")}}).value(0);
    // The earlier removal freed the plain path, so the object of "theirs" now lies at
    // projects/P/y.jpg, the first place a lookup for "mine" would reach. Only the mark protects
    // it.
    ASSERT_TRUE(
        await(datasource.deleteRemoteFile(project, {remoteFile(QStringLiteral("mine"), QStringLiteral("y.jpg"))}))
            .isValue());
    EXPECT_TRUE(objectAt(pathOfUrl(theirs)).has_value());

    // Un-syncing one of two same-named files leaves the other's object.
    const QString second = writeFile(project + QStringLiteral("/sub/y.jpg"), kJpeg + "2");
    // The plain path is held by "theirs", so this object goes to projects/P/mine/y.jpg.
    const QString mine = upload(project, {{second, QStringLiteral("mine")}}).value(0);
    EXPECT_NE(pathOfUrl(mine), pathOfUrl(theirs));
    ASSERT_TRUE(
        await(datasource.deleteRemoteFile(project, {remoteFile(QStringLiteral("mine"), QStringLiteral("y.jpg"), mine)}))
            .isValue());
    EXPECT_FALSE(objectAt(pathOfUrl(mine)).has_value());
    EXPECT_TRUE(objectAt(pathOfUrl(theirs)).has_value());
}

} // namespace
} // namespace kv::test
