/*
 * Runs reads and writes on single documents of the real store, and checks what each operation does
 * when the document is missing or already there. The tests work in a collection named after the
 * suite and the test, write through a DocumentReference or a WriteBatch, and then call get again,
 * so the checks see the stored state and not what was passed in. Failures are told apart by their
 * error code; errorCode gives an empty string for success.
 */
#include "cloud_fixture.h"

using namespace kv;
using namespace kv::cloud;

namespace kv::test {
namespace {

using DocumentOperations = CloudTest;

TEST_F(DocumentOperations, MissingDocumentReadsAsNotExisting)
{
    // Reading a missing document is not an error: the snapshot has no data but still carries the
    // id and path that were asked for.
    const DocumentSnapshot snapshot = await(collection().doc(QStringLiteral("nobody")).get());
    EXPECT_FALSE(snapshot.exists());
    EXPECT_TRUE(snapshot.data().empty());
    EXPECT_EQ(snapshot.id(), QStringLiteral("nobody"));
    EXPECT_EQ(snapshot.path(), collectionName() + QStringLiteral("/nobody"));
}

TEST_F(DocumentOperations, AReadOfSomeFieldsGetsThoseAloneWithTheWholeDocumentsVersion)
{
    const DocumentReference ref = collection().doc(QStringLiteral("tree"));
    Value nested(ValueMap{{Value("id"), Value("n1")}, {Value("children"), Value(ValueList{Value(1), Value("two")})}});
    await(ref.set(makeFields({{"rawFiles", Value(ValueList{nested, nested})}, {"name", "Shoot"},
        {"remoteFiles", Value(ValueList{nested})}, {"pin", 1234}})));
    const DocumentSnapshot whole = await(ref.get());

    // One field is absent and one is named twice. The expected data leaves out the first, holds
    // remoteFiles once and follows the order of the request, not the stored order, in which name
    // comes before remoteFiles.
    const DocumentSnapshot some = await(ref.get({QStringLiteral("remoteFiles"), QStringLiteral("missing"),
        QStringLiteral("name"), QStringLiteral("remoteFiles")}));
    EXPECT_TRUE(some.exists());
    EXPECT_EQ(some.data(), makeFields({{"remoteFiles", Value(ValueList{nested})}, {"name", "Shoot"}}));
    EXPECT_EQ(some.version(), whole.version());

    // A document without the named field still exists and has empty data, so callers must ask
    // exists() to tell it from a missing document.
    EXPECT_TRUE(await(ref.get({QStringLiteral("missing")})).data().empty());
    EXPECT_FALSE(await(collection().doc(QStringLiteral("nobody")).get({QStringLiteral("name")})).exists());
}

TEST_F(DocumentOperations, SetReplacesTheWholeDocumentAndKeepsFieldOrder)
{
    const DocumentReference ref = collection().doc(QStringLiteral("p1"));
    await(ref.set(makeFields({{"b", 1}, {"a", "x"}, {"c", true}})));
    // Without SetOptions nothing is merged: b and c disappear, and a takes the new value.
    await(ref.set(makeFields({{"z", 2}, {"a", "y"}})));

    const DocumentSnapshot snapshot = await(ref.get());
    ASSERT_TRUE(snapshot.exists());
    EXPECT_EQ(snapshot.data(), makeFields({{"z", 2}, {"a", "y"}}));
    EXPECT_GT(snapshot.version(), 0);
    // Both times are optional, so they are asserted before being dereferenced. The comparison
    // allows equality because the two commits can get the same time.
    ASSERT_TRUE(snapshot.createTime() && snapshot.updateTime());
    EXPECT_LE(*snapshot.createTime(), *snapshot.updateTime());
}

TEST_F(DocumentOperations, SetWithMergeMergesMapsDeeplyAndDeletesMarkedFields)
{
    const DocumentReference ref = collection().doc(QStringLiteral("m"));
    await(ref.set(makeFields({{"name", "A"},
                              {"drop", 1},
                              {"settings", Value(makeFields({{"width", 100}, {"height", 50}}))},
                              {"tags", Value(ValueList{Value("a"), Value("b")})}})));
    // Maps merge key by key but lists are replaced whole: settings keeps width 100, takes height
    // 60 and gains depth, while tags becomes just "c". The delete marker removes drop instead of
    // being stored.
    await(ref.set(makeFields({{"settings", Value(makeFields({{"height", 60}, {"depth", 3}}))},
                              {"drop", FieldValue::deleteField()},
                              {"tags", Value(ValueList{Value("c")})},
                              {"added", 1.5}}),
                  SetOptions{true}));

    EXPECT_EQ(await(ref.get()).data(),
              makeFields({{"name", "A"},
                          {"settings", Value(makeFields({{"width", 100}, {"height", 60}, {"depth", 3}}))},
                          {"tags", Value(ValueList{Value("c")})},
                          {"added", 1.5}}));
}

// A merge of whole fields is written into the stored text; the other writes of its commit see it.
TEST_F(DocumentOperations, MergesOfWholeFieldsCombineWithTheOtherWritesOfACommit)
{
    const DocumentReference ref = collection().doc(QStringLiteral("w"));
    const Value settings(makeFields({{"width", 100}}));
    await(ref.set(makeFields({{"name", "A"}, {"tree", Value(ValueList{Value(1), Value(2)})}, {"settings", settings}, {"count", 1}})));

    WriteBatch batch = db.batch();
    // The writes apply in order, each to the result of the one before, so tree goes from [1, 2] to
    // [3] and then to [4]. The new field added comes after the stored ones.
    batch.set(ref, makeFields({{"tree", Value(ValueList{Value(3)})}}), SetOptions{true});
    batch.set(ref, makeFields({{"added", true}, {"tree", Value(ValueList{Value(4)})}}), SetOptions{true});
    await(batch.commit());
    EXPECT_EQ(await(ref.get()).data(), makeFields({{"name", "A"}, {"tree", Value(ValueList{Value(4)})}, {"settings", settings},
                                                   {"count", 1}, {"added", true}}));

    WriteBatch thenUpdate = db.batch();
    thenUpdate.set(ref, makeFields({{"tree", Value(ValueList{})}}), SetOptions{true});
    // This update stands between two merges: it must keep the emptied tree, and the merge after it
    // must keep the width of 5.
    thenUpdate.update(ref, makeFields({{"settings.width", 5}}));
    thenUpdate.set(ref, makeFields({{"count", 2}}), SetOptions{true});
    await(thenUpdate.commit());
    EXPECT_EQ(await(ref.get()).data(), makeFields({{"name", "A"}, {"tree", Value(ValueList{})},
                                                   {"settings", Value(makeFields({{"width", 5}}))}, {"count", 2},
                                                   {"added", true}}));

    WriteBatch thenReplace = db.batch();
    thenReplace.set(ref, makeFields({{"tree", Value(ValueList{Value(5)})}}), SetOptions{true});
    // A plain set discards both the stored fields and what the merge before it wrote in the same
    // batch.
    thenReplace.set(ref, makeFields({{"only", 1}}));
    await(thenReplace.commit());
    EXPECT_EQ(await(ref.get()).data(), makeFields({{"only", 1}}));

    WriteBatch thenRemove = db.batch();
    thenRemove.set(ref, makeFields({{"tree", Value(ValueList{Value(6)})}}), SetOptions{true});
    // The removal comes last, so the merged tree must not bring the document back.
    thenRemove.remove(ref);
    await(thenRemove.commit());
    EXPECT_FALSE(await(ref.get()).exists());
}

TEST_F(DocumentOperations, SetWithMergeCreatesAMissingDocument)
{
    const DocumentReference ref = collection().doc(QStringLiteral("new"));
    // The merge starts from an empty document here, so the marker for gone has nothing to remove
    // and is dropped without an error.
    await(ref.set(makeFields({{"a", 1}, {"gone", FieldValue::deleteField()}}), SetOptions{true}));
    EXPECT_EQ(await(ref.get()).data(), makeFields({{"a", 1}}));
}

TEST_F(DocumentOperations, UpdateChangesNamedFieldsAndDottedPathsOnly)
{
    const DocumentReference ref = collection().doc(QStringLiteral("u"));
    await(ref.set(makeFields({{"name", "A"}, {"count", 1}, {"meta", Value(makeFields({{"x", 1}, {"y", 2}}))}})));
    // A dot in a key leads into a map: meta.y goes from 2 to 3 and meta.z is added, while meta.x,
    // which is not named, stays.
    await(ref.update(makeFields({{"count", 2}, {"meta.y", 3}, {"meta.z", "new"}, {"name", FieldValue::deleteField()}})));

    EXPECT_EQ(await(ref.get()).data(),
              makeFields({{"count", 2}, {"meta", Value(makeFields({{"x", 1}, {"y", 3}, {"z", "new"}}))}}));
}

TEST_F(DocumentOperations, UpdateOfAMissingDocumentFailsWithNotFoundAndCreatesNothing)
{
    const DocumentReference ref = collection().doc(QStringLiteral("missing"));
    // Caught here and not through errorCode because the message and the prefix of what() are
    // checked as well as the code.
    try {
        await(ref.update(makeFields({{"a", 1}})));
        FAIL() << "update of a missing document succeeded";
    } catch (const FirestoreException& e) {
        EXPECT_EQ(e.code(), QStringLiteral("not-found"));
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("[document_store/not-found] ")))
            << e.what();
        EXPECT_TRUE(e.message().contains(ref.path()));
    }
    // A failed update must not leave an empty document behind.
    EXPECT_FALSE(await(ref.get()).exists());
}

TEST_F(DocumentOperations, CreateFailsWithAlreadyExistsAndKeepsTheDocument)
{
    const DocumentReference ref = collection().doc(QStringLiteral("c"));
    await(ref.create(makeFields({{"v", 1}})));
    // The read below shows that the refused create did not overwrite v, which stays 1.
    EXPECT_EQ(errorCode(ref.create(makeFields({{"v", 2}}))), QStringLiteral("already-exists"));
    EXPECT_EQ(await(ref.get()).data(), makeFields({{"v", 1}}));
}

TEST_F(DocumentOperations, DeleteRemovesTheDocumentAndDeletingAgainIsHarmless)
{
    const DocumentReference ref = collection().doc(QStringLiteral("d"));
    await(ref.set(makeFields({{"v", 1}})));
    await(ref.remove());
    EXPECT_FALSE(await(ref.get()).exists());
    // Unlike an update, removing a document that is not there succeeds.
    EXPECT_EQ(errorCode(ref.remove()), QString());
    // A deleted document can be created again.
    EXPECT_EQ(errorCode(ref.create(makeFields({{"v", 2}}))), QString());
}

TEST_F(DocumentOperations, AddCreatesADocumentWithARandomId)
{
    const DocumentReference first = await(collection().add(makeFields({{"n", 1}})));
    const DocumentReference second = await(collection().add(makeFields({{"n", 2}})));
    // The ids are random, so only their length and the difference between the two can be checked.
    EXPECT_EQ(first.id().size(), 20);
    EXPECT_NE(first.id(), second.id());
    EXPECT_EQ(await(second.get()).data(), makeFields({{"n", 2}}));
}

TEST_F(DocumentOperations, ServerTimestampBecomesTheCommitTime)
{
    // The clock is read on both sides of the write, so the commit time must lie between the two
    // readings. This needs the store to take its time from the same clock.
    const Timestamp before = Timestamp::now();
    const DocumentReference ref = collection().doc(QStringLiteral("t"));
    await(ref.set(makeFields({{"updatedAt", FieldValue::serverTimestamp()},
                              {"nested", Value(makeFields({{"at", FieldValue::serverTimestamp()}}))}})));
    const Timestamp after = Timestamp::now();

    const DocumentSnapshot snapshot = await(ref.get());
    const auto at = fieldTimestamp(snapshot.data(), QStringLiteral("updatedAt"));
    ASSERT_TRUE(at.has_value());
    EXPECT_LE(before, *at);
    EXPECT_LE(*at, after);
    // The nested marker, the top-level one and updateTime must be the same instant: a write has
    // one commit time, however many markers it holds.
    EXPECT_EQ(Timestamp::fromValue(snapshot.get(QStringLiteral("nested.at"))), at);
    EXPECT_EQ(snapshot.updateTime(), at);
}

TEST_F(DocumentOperations, FieldDeleteIsRefusedOutsideUpdateAndMerge)
{
    const DocumentReference ref = collection().doc(QStringLiteral("x"));
    EXPECT_EQ(errorCode(ref.set(makeFields({{"a", FieldValue::deleteField()}}))), QStringLiteral("invalid-argument"));
    // The refusal must come without a partial write, so no document may exist afterwards.
    EXPECT_FALSE(await(ref.get()).exists());
}

TEST_F(DocumentOperations, SubcollectionDocumentsAreSeparateFromTheirParent)
{
    const DocumentReference album = collection().doc(QStringLiteral("album1"));
    const DocumentReference page = album.collection(QStringLiteral("pages")).doc(QStringLiteral("p1"));
    await(page.set(makeFields({{"order", 1}})));

    // Writing a page does not create its album: album1 is only a part of the path until a document
    // is written there.
    EXPECT_FALSE(await(album.get()).exists());
    EXPECT_EQ(page.path(), collectionName() + QStringLiteral("/album1/pages/p1"));
    EXPECT_EQ(page.parent().path(), collectionName() + QStringLiteral("/album1/pages"));
    // The full path leads to the same document as the chained collection and doc calls.
    EXPECT_TRUE(await(db.doc(page.path()).get()).exists());
}

} // namespace
} // namespace kv::test
