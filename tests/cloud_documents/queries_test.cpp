/*
 * Runs queries through the client and compares the ids, order and data that come back. Before each
 * test the fixture commits four documents and one subcollection document in a single batch, and a
 * table of queries checks filters, ordering, limits and membership against them. Tests that need
 * other data, such as texts with NUL characters or large nested values, write to a collection of
 * their own beside the fixture's, so that the two sets of documents do not mix in the results.
 */
#include "cloud_fixture.h"
#include "stored_row.h"

#include "kavisto/channels/error_codes.h"

using namespace kv;
using namespace kv::cloud;

namespace kv::test {
namespace {

class Queries : public CloudTest {
protected:
    void SetUp() override
    {
        WriteBatch batch = db.batch();
        // Written out of id order on purpose.
        batch.set(collection().doc(QStringLiteral("d")), makeFields({{"owner", "ann"}, {"rank", 3}, {"score", 1.5}}));
        batch.set(collection().doc(QStringLiteral("b")), makeFields({{"owner", "bob"}, {"rank", 1}, {"score", 2.0}}));
        // The integer 2 here and the real 2.0 in "b" are a pair: an equality filter must tell them
        // apart, while ordering must treat them as equal numbers.
        batch.set(collection().doc(QStringLiteral("a")), makeFields({{"owner", "ann"}, {"rank", 2}, {"score", 2}}));
        // Has neither rank nor score, so ordering by either leaves it out; its nested map serves
        // the dotted field path.
        batch.set(collection().doc(QStringLiteral("c")), makeFields({{"owner", "ann"}, {"meta", Value(makeFields({{"kind", "x"}}))}}));
        // Shares its owner with documents of the parent collection, so it would show up in their
        // results if a query reached into subcollections.
        batch.set(collection().doc(QStringLiteral("a")).collection(QStringLiteral("pages")).doc(QStringLiteral("p")),
                  makeFields({{"owner", "ann"}}));
        await(batch.commit());
    }

    // Keeps the order of the snapshot, so comparing with an expected list checks the order as well
    // as the members.
    static QStringList ids(const QuerySnapshot& snapshot)
    {
        QStringList out;
        for (const DocumentSnapshot& doc : snapshot.docs())
            out.append(doc.id());
        return out;
    }
};

TEST_F(Queries, ResultsFollowTheQuery)
{
    const CollectionReference c = collection();
    // Expected ids are in result order. By score, "d" has 1.5 and comes first; "a" and "b" tie at
    // 2 and follow in id order. Membership also answers in id order, not in the order asked, and
    // passes over "zz", which does not exist.
    const std::vector<std::tuple<const char*, Query, QStringList>> cases = {
        {"no filter: id order, subcollection excluded", c, {"a", "b", "c", "d"}},
        {"equality on text", c.where(QStringLiteral("owner"), "ann"), {"a", "c", "d"}},
        {"two equalities", c.where(QStringLiteral("owner"), "ann").where(QStringLiteral("rank"), 3), {"d"}},
        {"integer does not match a real", c.where(QStringLiteral("score"), 2), {"a"}},
        {"real does not match an integer", c.where(QStringLiteral("score"), 2.0), {"b"}},
        {"dotted field path", c.where(QStringLiteral("meta.kind"), "x"), {"c"}},
        {"no match", c.where(QStringLiteral("owner"), "zed"), {}},
        {"order ascending skips documents without the field", c.orderBy(QStringLiteral("rank")), {"b", "a", "d"}},
        {"order descending", c.orderBy(QStringLiteral("rank"), true), {"d", "a", "b"}},
        {"order with limit", c.orderBy(QStringLiteral("rank"), true).limit(2), {"d", "a"}},
        {"limit in id order", c.limit(3), {"a", "b", "c"}},
        {"mixed int and real order numerically", c.orderBy(QStringLiteral("score")), {"d", "a", "b"}},
        {"membership", c.whereDocumentIdIn({"d", "a", "zz"}), {"a", "d"}},
        {"membership with a filter", c.whereDocumentIdIn({"a", "b"}).where(QStringLiteral("owner"), "bob"), {"b"}},
        {"subcollection", c.doc(QStringLiteral("a")).collection(QStringLiteral("pages")), {"p"}},
    };
    for (const auto& [name, query, expected] : cases) {
        EXPECT_EQ(ids(await(query.get())), expected) << name;
    }
}

TEST_F(Queries, SnapshotsCarryTheDocumentData)
{
    const QuerySnapshot snapshot = await(collection().where(QStringLiteral("owner"), "bob").get());
    // Stops the test here on a wrong count, since the lines below index the first document.
    ASSERT_EQ(snapshot.size(), 1);
    EXPECT_EQ(snapshot.docs()[0].data(), makeFields({{"owner", "bob"}, {"rank", 1}, {"score", 2.0}}));
    EXPECT_EQ(snapshot.docs()[0].reference(), collection().doc(QStringLiteral("b")));
}

TEST_F(Queries, MembershipOfMoreThanTenIdsIsRefused)
{
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven.append(QString::number(i));
    // The limit is tried from both sides: eleven ids are refused, the first ten of them pass. None
    // of the ten exists, which is an empty result and no error.
    EXPECT_EQ(errorCode(collection().whereDocumentIdIn(eleven).get()), error_code::invalidArgument);
    EXPECT_EQ(errorCode(collection().whereDocumentIdIn(eleven.mid(0, 10)).get()), QString());
}

// Texts compare whole, NUL characters and all; so do texts inside maps and lists.
TEST_F(Queries, TextsWithNulCharactersMatchOnlyThemselves)
{
    const QChar nul(0);
    const QString aNulB = QStringLiteral("a") + nul + QStringLiteral("b");
    // Four of these begin with "a" and differ only from the first NUL on, so a comparison that
    // ended there would take them for one text; the single NUL and the empty text would merge
    // likewise.
    const std::vector<std::pair<QString, QString>> texts = {
        {"a_nul_b", aNulB},
        {"a", QStringLiteral("a")},
        {"a_nul", QStringLiteral("a") + nul},
        {"a_nul_c", QStringLiteral("a") + nul + QStringLiteral("c")},
        {"nul", QString(nul)},
        {"empty", QString()},
    };
    const CollectionReference c = db.collection(collectionName() + QStringLiteral("_texts"));
    WriteBatch batch = db.batch();
    // Each text is stored three times, as a field, inside a map and inside a list, to be found by
    // name, by dotted path and by comparing a whole list.
    for (const auto& [id, text] : texts)
        batch.set(c.doc(id), makeFields({{"s", text}, {"m", Value(makeFields({{"s", text}}))}, {"l", Value(ValueList{Value(text)})}}));
    await(batch.commit());
    // Written by another tool with other escapes: "café", NUL, "/x". Not a raw literal: the
    // compiler would turn the escapes into characters.
    writeRawRow(c.path(), QStringLiteral("tool"), "{\"s\": {\"stringValue\": \"caf\\u00E9\\u0000\\/x\"}}");

    for (const auto& [id, text] : texts) {
        for (const char* field : {"s", "m.s"}) {
            const QuerySnapshot found = await(c.where(QString::fromLatin1(field), text).get());
            ASSERT_EQ(found.size(), 1) << id.toStdString() << " " << field;
            EXPECT_EQ(found.docs()[0].id(), id) << field;
            EXPECT_EQ(fieldString(found.docs()[0].data(), QStringLiteral("s")), text) << id.toStdString();
        }
        // The filter value is the list itself, so the stored list must equal it as a whole; this
        // does not ask whether a list contains the text.
        const QuerySnapshot byList = await(c.where(QStringLiteral("l"), Value(ValueList{Value(text)})).get());
        ASSERT_EQ(byList.size(), 1) << id.toStdString();
        EXPECT_EQ(byList.docs()[0].id(), id);
    }
    // What the tool's escapes stand for. The match has to be on the decoded text, as the store's
    // own spelling of it may differ.
    const QString fromTool = QStringLiteral("café") + nul + QStringLiteral("/x");
    EXPECT_EQ(await(c.where(QStringLiteral("s"), fromTool).get()).size(), 1);
    // Neither the part before the NUL nor a text with one NUL too many may match.
    EXPECT_TRUE(await(c.where(QStringLiteral("s"), QStringLiteral("café")).get()).empty());
    EXPECT_TRUE(await(c.where(QStringLiteral("s"), aNulB + nul).get()).empty());
    // A field name with NUL cannot be queried.
    EXPECT_EQ(errorCode(c.where(QStringLiteral("s") + nul, "a").get()), error_code::invalidArgument);
}

// The filtered field may come after large values full of JSON punctuation; they are stepped over
// to reach it, whatever they hold.
TEST_F(Queries, AFieldAfterLargeNestedValuesIsFound)
{
    // Quotes, brackets and backslashes inside the names, and a key with a quote in it, would
    // mislead a scan that counted brackets without following where strings begin and end.
    ValueList records;
    for (int i = 0; i < 2000; ++i)
        records.emplace_back(makeFields({{"name", QStringLiteral("a \"quoted\" }],{ \\ name %1").arg(i)},
                                         {"n", i},
                                         {"x", 0.5},
                                         {"none", Value()},
                                         {"on", true},
                                         {"inner", Value(ValueList{Value(makeFields({{"k\"ey", "}"}}))})}}));
    const CollectionReference c = db.collection(collectionName() + QStringLiteral("_large"));
    WriteBatch batch = db.batch();
    // The owner stands behind the whole list, and meta.kind behind a second copy of it inside the
    // map, so both the top level and a nested level have something large to step over.
    batch.set(c.doc(QStringLiteral("mine")), makeFields({{"records", Value(records)}, {"owner", "ann"},
                                                         {"meta", Value(makeFields({{"big", Value(records)}, {"kind", "x"}}))}}));
    batch.set(c.doc(QStringLiteral("other")), makeFields({{"records", Value(records)}, {"owner", "bob"}}));
    await(batch.commit());
    EXPECT_EQ(ids(await(c.where(QStringLiteral("owner"), "ann").get())), QStringList{"mine"});
    EXPECT_EQ(ids(await(c.where(QStringLiteral("meta.kind"), "x").get())), QStringList{"mine"});
    // A path that ends in a missing field matches nothing, and is no error.
    EXPECT_TRUE(await(c.where(QStringLiteral("meta.missing"), "x").get()).empty());
    // The large list also works as a filter value, and both documents hold it.
    EXPECT_EQ(ids(await(c.where(QStringLiteral("records"), Value(records)).get())), (QStringList{"mine", "other"}));
}

TEST_F(Queries, FilterValuesAreDataNotSql)
{
    // Pasted into the SQL text, this value would make the condition true for every row; as a value
    // it is just an owner nobody has.
    const QuerySnapshot snapshot = await(collection().where(QStringLiteral("owner"), "ann' OR '1'='1").get());
    EXPECT_TRUE(snapshot.empty());
    // A quote is taken in a value but refused in a field name.
    EXPECT_EQ(errorCode(collection().where(QStringLiteral("own\"er"), "ann").get()), error_code::invalidArgument);
}

} // namespace
} // namespace kv::test
