/*
 * Runs the datasource's writers for the raw and remote file trees against stored documents and
 * checks what they leave behind. The tests set up a document or let the first write create it,
 * await the writers, then read the tree back and compare ids level by level, so order and nesting
 * both count. Some start two writes before awaiting either, to show that neither change is lost to
 * the other. The last one shows that a malformed tree makes a write fail and leaves the document
 * as it was.
 */
#include "photo_selection_fixture.h"

namespace kv::test {
namespace {

class TreeWritersTest : public PhotoSelectionTest {
protected:
    // The ids of one level of a stored tree, in order.
    static QStringList ids(const ValueList& level)
    {
        QStringList out;
        for (const Value& node : level)
            out << node["id"].toString();
        return out;
    }
    static ValueList childrenOf(const Value& node) { return node["children"].toList(); }
    // Searches depth first, so a node's whole subtree comes before its next sibling, and the first
    // match wins. The result points at a node instead of copying it, so the tree has to outlive
    // its use; null means the id is nowhere in the tree.
    static const Value* find(const ValueList& level, const QString& id)
    {
        for (const Value& node : level) {
            // A node whose id is missing or not a string can't match, whatever toString makes of
            // it.
            if (node["id"].isString() && node["id"].toString() == id)
                return &node;
            if (node["children"].isList())
                if (const Value* below = find(node["children"].toList(), id))
                    return below;
        }
        return nullptr;
    }

    // Gives a merge or removal its starting state. The tree is made from entities, so a test that
    // needs a stored field beyond theirs builds its maps by hand.
    void storeRemote(const QString& projectId, const RemoteObjectList& tree)
    {
        writeDocument(
            projectId, cloud::makeFields({{"id", projectId}, {"pin", "111111"}, {"remoteFiles", Value(mapsOf(tree))}}));
    }
};

TEST_F(TreeWritersTest, RawReferencesGoUnderTheirFolderOrAtTheTopLevel)
{
    const QString id = uniqueId();
    // There is no rawFiles yet: the first insert has to add the list and leave the fields beside
    // it alone.
    writeDocument(id, cloud::makeFields({{"id", id}, {"pin", "222222"}, {"name", "N"}, {"exportFolderPath", "/e"}}));
    const LocalObjectList tree{rawFolder(QStringLiteral("A"), QStringLiteral("A"),
                                   {rawFolder(QStringLiteral("B"), QStringLiteral("B"),
                                       {rawFolder(QStringLiteral("C"), QStringLiteral("C"), {})})}),
        rawFile(QStringLiteral("top"), QStringLiteral("top.jpg"))};
    // The parent id "root" puts the nodes at the top level, with their nested folders below them.
    ASSERT_TRUE(await(datasource.createRawFileReferences(id, tree, QStringLiteral("root"))).isValue());
    // The other fields stay.
    const cloud::Fields afterFirst = readDocument(id);
    EXPECT_EQ(cloud::fieldString(afterFirst, QStringLiteral("pin")), QStringLiteral("222222"));
    EXPECT_EQ(cloud::fieldString(afterFirst, QStringLiteral("exportFolderPath")), QStringLiteral("/e"));

    // Three levels down.
    ASSERT_TRUE(await(datasource.createRawFileReferences(id,
                          {rawFile(QStringLiteral("c1"), QStringLiteral("c1.jpg")),
                              rawFile(QStringLiteral("c2"), QStringLiteral("c2.jpg"))},
                          QStringLiteral("C")))
                    .isValue());
    // A folder that is no longer stored: at the top level.
    ASSERT_TRUE(await(datasource.createRawFileReferences(
                          id, {rawFile(QStringLiteral("lost"), QStringLiteral("l.jpg"))}, QStringLiteral("gone")))
                    .isValue());

    const ValueList stored = storedTree(id, QStringLiteral("rawFiles"));
    // The node lost comes last because an insert at the top level appends to what is stored.
    EXPECT_EQ(ids(stored), (QStringList{"A", "top", "lost"}));
    EXPECT_EQ(ids(childrenOf(*find(stored, QStringLiteral("C")))), (QStringList{"c1", "c2"}));
    // B is still A's one child: the insert into C added nothing on the levels above it.
    EXPECT_EQ(ids(childrenOf(*find(stored, QStringLiteral("A")))), (QStringList{"B"}));
    // This checks the stored type of the size, not its value.
    EXPECT_TRUE((*find(stored, QStringLiteral("c1")))["size"].isDouble());
}

TEST_F(TreeWritersTest, RawRemovalTakesIdsAtAnyDepthAndLeavesAMissingDocumentAlone)
{
    const QString id = uniqueId();
    const LocalObjectList tree{rawFolder(QStringLiteral("A"), QStringLiteral("A"),
                                   {rawFolder(QStringLiteral("B"), QStringLiteral("B"),
                                       {rawFolder(QStringLiteral("C"), QStringLiteral("C"),
                                           {rawFile(QStringLiteral("deep"), QStringLiteral("d.jpg")),
                                               rawFile(QStringLiteral("keep"), QStringLiteral("k.jpg"))})})}),
        rawFolder(QStringLiteral("D"), QStringLiteral("D"), {rawFile(QStringLiteral("inD"), QStringLiteral("x.jpg"))}),
        rawFile(QStringLiteral("top"), QStringLiteral("top.jpg"))};
    // No document is written beforehand, so this insert has to create it.
    ASSERT_TRUE(await(datasource.createRawFileReferences(id, tree, QStringLiteral("root"))).isValue());

    // The names are left empty and D is passed without its children: ids alone decide what goes. D
    // takes inD with it, deep goes from three folders down, and absent is passed over.
    ASSERT_TRUE(await(datasource.deleteRawFileReferences(id,
                          {rawFile(QStringLiteral("deep"), {}), rawFolder(QStringLiteral("D"), {}, {}),
                              rawFile(QStringLiteral("absent"), {})}))
                    .isValue());
    const ValueList stored = storedTree(id, QStringLiteral("rawFiles"));
    EXPECT_EQ(ids(stored), (QStringList{"A", "top"}));
    // Only the matching file leaves C; its sibling and the folders above it stay.
    EXPECT_EQ(ids(childrenOf(*find(stored, QStringLiteral("C")))), (QStringList{"keep"}));
    EXPECT_EQ(find(stored, QStringLiteral("inD")), nullptr);

    // Absent ids change nothing, and the list is written back all the same.
    const auto before = await(documentOf(id).get());
    ASSERT_TRUE(await(datasource.deleteRawFileReferences(id, {rawFile(QStringLiteral("absent"), {})})).isValue());
    const auto after = await(documentOf(id).get());
    // Equal data would also fit a write that was skipped; the greater version tells the two apart.
    EXPECT_EQ(after.data(), before.data());
    EXPECT_GT(after.version(), before.version());

    const QString missing = uniqueId();
    const auto none = await(datasource.deleteRawFileReferences(missing, {rawFile(QStringLiteral("x"), {})}));
    ASSERT_TRUE(none.isValue()) << failureOf(none).toStdString();
    // Removing from a document that does not exist succeeds but must not create it, unlike an
    // insert.
    EXPECT_FALSE(await(documentOf(missing).get()).exists());
}

TEST_F(TreeWritersTest, OverlappingRawInsertAndRemovalBothLast)
{
    const QString id = uniqueId();
    ASSERT_TRUE(await(datasource.createRawFileReferences(
                          id, {rawFile(QStringLiteral("old"), QStringLiteral("o.jpg"))}, QStringLiteral("root")))
                    .isValue());
    // Both read the same document before either writes.
    auto removal = datasource.deleteRawFileReferences(id, {rawFile(QStringLiteral("old"), {})});
    auto insert = datasource.createRawFileReferences(
        id, {rawFile(QStringLiteral("new"), QStringLiteral("n.jpg"))}, QStringLiteral("root"));
    ASSERT_TRUE(await(std::move(removal)).isValue());
    ASSERT_TRUE(await(std::move(insert)).isValue());
    // A write based on a stale read would show here: the insert's would bring old back, the
    // removal's would drop new.
    EXPECT_EQ(ids(storedTree(id, QStringLiteral("rawFiles"))), (QStringList{"new"}));
}

TEST_F(TreeWritersTest, MergeAppendsIntoStoredFoldersAndTakesTheIncomingFields)
{
    const QString id = uniqueId();
    ValueMap storedB = remoteFolder(QStringLiteral("B"), QStringLiteral("B"), {}, QStringLiteral("X")).toMap();
    // The incoming B has no such field, so its survival shows that a stored folder is updated and
    // not replaced.
    cloud::setField(storedB, QStringLiteral("addedByPage"), Value("kept"));
    cloud::Fields doc = cloud::makeFields({{"id", id}});
    // A starts with a name, a time and a status that differ from the incoming ones, so the checks
    // below can tell which side won.
    cloud::setField(doc, QStringLiteral("remoteFiles"),
        Value(ValueList{Value(cloud::makeFields({{"id", "A"}, {"name", "A"}, {"type", "folder"}, {"url", Value()},
            {"createdAt", 5}, {"status", "X"}, {"children", Value(ValueList{Value(storedB)})}}))}));
    writeDocument(id, doc);

    // The chain names the folders that lead to f; A and B are both stored already, so only f is a
    // new node.
    const RemoteObjectEntity chain = remoteFolder(QStringLiteral("A"), QStringLiteral("A2"),
        {remoteFolder(QStringLiteral("B"), QStringLiteral("B"),
            {remoteFile(QStringLiteral("f"), QStringLiteral("f.jpg"), QStringLiteral("u"))})});
    ASSERT_TRUE(await(datasource.createRemoteFiles(id, {chain})).isValue());

    const ValueList stored = storedTree(id, QStringLiteral("remoteFiles"));
    ASSERT_EQ(ids(stored), (QStringList{"A"}));
    // The incoming values replace the stored ones: A becomes A2, X becomes NS and 5 becomes
    // 1700000000000. A status of X gives way like this, while the C and c of picked nodes do not,
    // as a later test shows.
    EXPECT_EQ(stored[0]["name"].toString(), QStringLiteral("A2"));
    EXPECT_EQ(stored[0]["status"].toString(), QStringLiteral("NS"));
    EXPECT_TRUE(stored[0]["url"].isNull());
    EXPECT_EQ(stored[0]["createdAt"].toInt(), 1700000000000);
    const Value& b = *find(stored, QStringLiteral("B"));
    EXPECT_EQ(b["addedByPage"].toString(), QStringLiteral("kept"));
    // B gained f and still has its extra field, so the merge went into the stored folder.
    EXPECT_EQ(ids(childrenOf(b)), (QStringList{"f"}));
    EXPECT_EQ((*find(stored, QStringLiteral("f")))["url"].toString(), QStringLiteral("u"));

    // A null URL never removes a stored one.
    ASSERT_TRUE(
        await(datasource.createRemoteFiles(id, {remoteFile(QStringLiteral("f"), QStringLiteral("f.jpg"))})).isValue());
    // f is stored under A and B but was sent without them this time; its URL is still the u of the
    // first merge.
    EXPECT_EQ((*find(storedTree(id, QStringLiteral("remoteFiles")), QStringLiteral("f")))["url"].toString(),
        QStringLiteral("u"));
}

// Each chain brings its own copy of A, and nothing is stored yet. The second must find the A that
// the first one added in the same call; looking only at what was stored before would leave two.
TEST_F(TreeWritersTest, SiblingsUnderOneNewFolderShareIt)
{
    const QString id = uniqueId();
    // The file's id serves as its URL too, so the two chains differ in their file alone.
    const auto chain = [](const QString& file) {
        return remoteFolder(
            QStringLiteral("A"), QStringLiteral("A"), {remoteFile(file, file + QStringLiteral(".jpg"), file)});
    };
    ASSERT_TRUE(
        await(datasource.createRemoteFiles(id, {chain(QStringLiteral("f1")), chain(QStringLiteral("f2"))})).isValue());
    const ValueList stored = storedTree(id, QStringLiteral("remoteFiles"));
    ASSERT_EQ(ids(stored), (QStringList{"A"}));
    EXPECT_EQ(ids(childrenOf(stored[0])), (QStringList{"f1", "f2"}));
}

// A folder is looked up by id below the top level too, not just where the chain starts: A is sent
// at the top but stored under P, so f goes there and no second A appears at the top.
TEST_F(TreeWritersTest, ChainWhoseTopFolderIsStoredDeeperMergesThere)
{
    const QString id = uniqueId();
    storeRemote(id,
        {remoteFolder(
            QStringLiteral("P"), QStringLiteral("P"), {remoteFolder(QStringLiteral("A"), QStringLiteral("A"), {})})});
    ASSERT_TRUE(await(datasource.createRemoteFiles(id,
                          {remoteFolder(QStringLiteral("A"), QStringLiteral("A"),
                              {remoteFile(QStringLiteral("f"), QStringLiteral("f.jpg"), QStringLiteral("u"))})}))
                    .isValue());
    const ValueList stored = storedTree(id, QStringLiteral("remoteFiles"));
    EXPECT_EQ(ids(stored), (QStringList{"P"}));
    EXPECT_EQ(ids(childrenOf(*find(stored, QStringLiteral("A")))), (QStringList{"f"}));
}

TEST_F(TreeWritersTest, ABatchMergesIntoALargeFolderInPlaceAndAppendsTheNewInOrder)
{
    const QString id = uniqueId();
    RemoteObjectList shoot;
    QStringList shootIds;
    // The ids run from f0 to f1999, each with the URL old, so a file that was updated can be told
    // from one that was not.
    for (int i = 0; i < 2000; ++i) {
        const QString file = QStringLiteral("f%1").arg(i);
        shoot.append(remoteFile(file, file + QStringLiteral(".jpg"), QStringLiteral("old")));
        shootIds << file;
    }
    storeRemote(id,
        {remoteFolder(QStringLiteral("S"), QStringLiteral("S"), shoot),
            remoteFolder(QStringLiteral("P"), QStringLiteral("P"),
                {remoteFolder(QStringLiteral("D"), QStringLiteral("D"),
                    {remoteFile(QStringLiteral("d1"), QStringLiteral("d1.jpg"), QStringLiteral("u"))})})});

    const auto file = [](const QString& fileId, const QString& url) {
        return remoteFile(fileId, fileId + QStringLiteral(".jpg"), url);
    };
    // Stored and new files alternate: f5 and f1999 are to be updated where they stand, near the
    // start and at the very end, while n1 and n2 are new. D is sent at the top level though it is
    // stored under P, so one batch reaches two folders at different depths.
    const RemoteObjectList batch{remoteFolder(QStringLiteral("S"), QStringLiteral("S"),
                                     {file(QStringLiteral("f5"), QStringLiteral("new5")), file(QStringLiteral("n1"), "n"),
                                         file(QStringLiteral("f1999"), QStringLiteral("new1999")),
                                         file(QStringLiteral("n2"), "n")}),
        remoteFolder(QStringLiteral("D"), QStringLiteral("D"), {file(QStringLiteral("d2"), "u")})};
    ASSERT_TRUE(await(datasource.createRemoteFiles(id, batch)).isValue());

    const ValueList stored = storedTree(id, QStringLiteral("remoteFiles"));
    EXPECT_EQ(ids(stored), (QStringList{"S", "P"}));
    // The 2000 stored ids keep their order and the new ones follow them, although n1 was sent
    // before f1999.
    EXPECT_EQ(ids(childrenOf(stored[0])), (shootIds + QStringList{"n1", "n2"}));
    EXPECT_EQ((*find(stored, QStringLiteral("f5")))["url"].toString(), QStringLiteral("new5"));
    // f6 was not in the batch and stands right after f5, so an update that landed one place too
    // far would show here.
    EXPECT_EQ((*find(stored, QStringLiteral("f6")))["url"].toString(), QStringLiteral("old"));
    EXPECT_EQ((*find(stored, QStringLiteral("f1999")))["url"].toString(), QStringLiteral("new1999"));
    EXPECT_EQ(ids(childrenOf(*find(stored, QStringLiteral("D")))), (QStringList{"d1", "d2"}));
}

// The stored status C on the file and c on the folder mark the picks. The merge sends both nodes
// again without them, which would undo the picks if the incoming status won as it does over X.
TEST_F(TreeWritersTest, APickedNodeStaysPickedThroughAMerge)
{
    const QString id = uniqueId();
    storeRemote(id,
        {remoteFolder(QStringLiteral("A"), QStringLiteral("A"),
            {remoteFile(QStringLiteral("f1"), QStringLiteral("f1.jpg"), QStringLiteral("u1"), QStringLiteral("C"))},
            QStringLiteral("c"))});
    ASSERT_TRUE(await(datasource.createRemoteFiles(id,
                          {remoteFolder(QStringLiteral("A"), QStringLiteral("A"),
                              {remoteFile(QStringLiteral("f1"), QStringLiteral("f1.jpg"), QStringLiteral("u1")),
                                  remoteFile(QStringLiteral("f2"), QStringLiteral("f2.jpg"), QStringLiteral("u2"))})}))
                    .isValue());
    const ValueList stored = storedTree(id, QStringLiteral("remoteFiles"));
    EXPECT_EQ(stored[0]["status"].toString(), QStringLiteral("c"));
    EXPECT_EQ((*find(stored, QStringLiteral("f1")))["status"].toString(), QStringLiteral("C"));
    // A new node has no stored status to keep, so it takes the incoming NS.
    EXPECT_EQ((*find(stored, QStringLiteral("f2")))["status"].toString(), QStringLiteral("NS"));
}

TEST_F(TreeWritersTest, APickMadeWhileAMergeRunsIsKept)
{
    const QString id = uniqueId();
    storeRemote(id, {remoteFile(QStringLiteral("f1"), QStringLiteral("f1.jpg"), QStringLiteral("u1"))});
    // The client's page marks f1 between the merge's read and its write.
    auto merge = datasource.createRemoteFiles(
        id, {remoteFile(QStringLiteral("f2"), QStringLiteral("f2.jpg"), QStringLiteral("u2"))});
    // This replaces the whole remoteFiles list with f1 alone, so the merge has to add f2 to that
    // list instead of writing out the one it read first.
    auto pick = documentOf(id).update(cloud::makeFields({{"remoteFiles",
        Value(mapsOf(RemoteObjectList{remoteFile(
            QStringLiteral("f1"), QStringLiteral("f1.jpg"), QStringLiteral("u1"), QStringLiteral("C"))}))}}));
    ASSERT_TRUE(await(std::move(merge)).isValue());
    // Awaited so that both writes are done before the tree is read; its result is not checked.
    await(std::move(pick));
    const ValueList stored = storedTree(id, QStringLiteral("remoteFiles"));
    // A missing f2 would mean that the pick overwrote the merge; f1 without its C, checked next,
    // would mean that the merge wrote from its first read.
    EXPECT_EQ(ids(stored), (QStringList{"f1", "f2"}));
    EXPECT_EQ(stored[0]["status"].toString(), QStringLiteral("C"));
}

// Both calls change the children of the same folder A, so a write that put back the list as first
// read would undo the other's change.
TEST_F(TreeWritersTest, AMergeDuringARemovalLosesNeitherChange)
{
    const QString id = uniqueId();
    storeRemote(id,
        {remoteFolder(QStringLiteral("A"), QStringLiteral("A"),
            {remoteFile(QStringLiteral("gone"), QStringLiteral("g.jpg")),
                remoteFile(QStringLiteral("stay"), QStringLiteral("s.jpg"))})});
    auto removal = datasource.deleteRemoteFile(id, {remoteFile(QStringLiteral("gone"), QStringLiteral("g.jpg"))});
    auto merge = datasource.createRemoteFiles(id,
        {remoteFolder(QStringLiteral("A"), QStringLiteral("A"),
            {remoteFile(QStringLiteral("new"), QStringLiteral("n.jpg"), QStringLiteral("u"))})});
    ASSERT_TRUE(await(std::move(removal)).isValue());
    ASSERT_TRUE(await(std::move(merge)).isValue());
    const ValueList stored = storedTree(id, QStringLiteral("remoteFiles"));
    // If the merge had written from a read made before the removal, gone would be back; in the
    // opposite case new would be missing. The new file is appended after the one that stayed.
    EXPECT_EQ(ids(childrenOf(stored.at(0))), (QStringList{"stay", "new"}));
}

TEST_F(TreeWritersTest, ATreeElementThatIsNotAMapFailsTheWriteAndWritesNothing)
{
    const QString id = uniqueId();
    // The raw tree is bad at its top level, where a string stands; the remote tree is bad one
    // level down, where A has the number 3 as a child. The merge below sends f without a folder,
    // so it has to fail over an element that is not beside the file it adds.
    writeDocument(id,
        cloud::makeFields({{"rawFiles", Value(ValueList{Value("junk")})},
            {"remoteFiles",
                Value(ValueList{Value(cloud::makeFields({{"id", "A"}, {"children", Value(ValueList{Value(3)})}}))})}}));
    const auto before = await(documentOf(id).get());
    const auto raw = await(datasource.createRawFileReferences(
        id, {rawFile(QStringLiteral("f"), QStringLiteral("f.jpg"))}, QStringLiteral("root")));
    // An assertion that ends the test, because the next line reads the failure through a pointer
    // that needs one to be there.
    ASSERT_TRUE(raw.isFailure());
    // Only the start of the message is fixed, which tells the three writers apart; the text after
    // the colon is left open.
    EXPECT_TRUE(raw.failure()->message().startsWith(QStringLiteral("Failed to save raw files: ")));
    const auto removal = await(datasource.deleteRawFileReferences(id, {rawFile(QStringLiteral("f"), {})}));
    ASSERT_TRUE(removal.isFailure());
    EXPECT_TRUE(removal.failure()->message().startsWith(QStringLiteral("Failed to delete raw files: ")));
    const auto merge
        = await(datasource.createRemoteFiles(id, {remoteFile(QStringLiteral("f"), QStringLiteral("f.jpg"))}));
    ASSERT_TRUE(merge.isFailure());
    EXPECT_TRUE(merge.failure()->message().startsWith(QStringLiteral("Failed to create remote files: ")));
    // One look at the version covers all three calls: a write raises it even when the data stays
    // the same, as the removal of absent ids shows.
    EXPECT_EQ(await(documentOf(id).get()).version(), before.version());
}

} // namespace
} // namespace kv::test
