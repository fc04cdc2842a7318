/*
 * Writes documents through the public cloud API or as raw row text, then compares what the API
 * returns with the JSON kept in the row. Rows put in directly cover text that other tools may
 * write, and text that no document can be read from. Each test works in the fixture's collection
 * and waits on every write before it reads, because the later checks depend on the earlier state.
 * Failures are compared by code: invalidArgument for values refused on the way in, dataLoss for
 * stored text that cannot be read back. One test also captures the log, since a query leaves a
 * damaged row out of its result and reports it only there.
 */
#include "cloud_fixture.h"
#include "stored_row.h"

#include "kavisto/channels/error_codes.h"

#include <cmath>
#include <mutex>

using namespace kv;
using namespace kv::cloud;

namespace kv::test {
namespace {

using StoredTypes = CloudTest;

// Serves as both the input and the expected result, so each call must build the same fields in the
// same order. The row test spells out that order again and has to change with it.
Fields everyKind()
{
    // The integer 9007199254740993 is 2^53 + 1, which a double cannot hold: a detour through one
    // would give ...992. The fields int and real hold the same number, so only their kind tells
    // them apart. The byte array is given its length because it starts with a zero byte, where a C
    // string would end.
    return makeFields({{"int", 5},
                       {"real", 5.0},
                       {"big", int64_t(9007199254740993)},
                       {"text", "Zoë 📷"},
                       {"escapes", QStringLiteral("quote \" backslash \\ newline \n tab \t bell \x07 /")},
                       {"yes", true},
                       {"nothing", nullptr},
                       {"when", Timestamp{1700000000, 123456789}.toValue()},
                       {"bytes", QByteArray("\x00\x01\xff", 3)},
                       {"map", Value(makeFields({{"inner", 1.25}, {"list", Value(ValueList{Value(1), Value("a")})}}))},
                       {"empty", Value(ValueList{})}});
}

TEST_F(StoredTypes, EveryKindReadsBackUnchanged)
{
    const DocumentReference ref = collection().doc(QStringLiteral("all"));
    await(ref.set(everyKind()));
    const Fields data = await(ref.get()).data();
    EXPECT_EQ(data, everyKind());
    // The kinds are asked for directly, so the test does not depend on whether comparing two
    // values tells 5 from 5.0.
    EXPECT_TRUE(fieldValue(data, QStringLiteral("int")).isInt());
    EXPECT_TRUE(fieldValue(data, QStringLiteral("real")).isDouble());
}

TEST_F(StoredTypes, StoredRowIsTypedJsonThatKeepsTheKinds)
{
    const DocumentReference ref = collection().doc(QStringLiteral("row"));
    await(ref.set(everyKind()));
    const auto row = readStoredRow(ref.path());
    ASSERT_TRUE(row.has_value());
    const auto& d = row->data;

    // Field order is the document's order.
    std::vector<std::string> keys;
    // Sorted names would begin with big and bytes, so this fails if the order is lost on the way
    // to the row.
    for (const auto& [key, value] : d.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"int", "real", "big", "text", "escapes", "yes", "nothing", "when", "bytes", "map", "empty"}));

    // Integers are stored as decimal strings, so even a JSON reader that holds numbers as doubles
    // keeps each digit of 2^53 + 1.
    EXPECT_EQ(d["int"], nlohmann::ordered_json({{"integerValue", "5"}}));
    // A double must be written with a fraction or exponent. As a bare 5 it would parse as a JSON
    // integer and fail here.
    ASSERT_TRUE(d["real"]["doubleValue"].is_number_float());
    EXPECT_EQ(d["real"]["doubleValue"].get<double>(), 5.0);
    EXPECT_EQ(d["big"]["integerValue"], "9007199254740993");
    EXPECT_EQ(d["text"]["stringValue"], "Zoë 📷");
    EXPECT_EQ(d["yes"]["booleanValue"], true);
    EXPECT_TRUE(d["nothing"].contains("nullValue"));
    // 1700000000 seconds is 22:13:20 UTC on that day, and the nanoseconds follow as nine digits.
    EXPECT_EQ(d["when"]["timestampValue"], "2023-11-14T22:13:20.123456789Z");
    // The bytes 00 01 ff split into the six-bit groups 0, 0, 7 and 63, which are A, A, H and / in
    // standard base64. The URL-safe alphabet would end in an underscore instead.
    EXPECT_EQ(d["bytes"]["bytesValue"], "AAH/");
    EXPECT_EQ(d["map"]["mapValue"]["fields"]["inner"]["doubleValue"], 1.25);
    EXPECT_EQ(d["map"]["mapValue"]["fields"]["list"]["arrayValue"]["values"][1]["stringValue"], "a");
    EXPECT_GT(row->version, 0);
    EXPECT_FALSE(row->createTime.empty());
}

// JSON has no number for NaN or the infinities, so the store must spell them in some other way and
// turn them back into doubles.
TEST_F(StoredTypes, NonFiniteRealsSurvive)
{
    const DocumentReference ref = collection().doc(QStringLiteral("inf"));
    await(ref.set(makeFields({{"nan", std::nan("")}, {"inf", HUGE_VAL}, {"minus", -HUGE_VAL}})));
    const Fields data = await(ref.get()).data();
    // NaN is unequal even to itself, so comparing the whole document with EXPECT_EQ could not work
    // here.
    EXPECT_TRUE(std::isnan(fieldValue(data, QStringLiteral("nan")).toDouble()));
    EXPECT_EQ(fieldValue(data, QStringLiteral("inf")).toDouble(), HUGE_VAL);
    EXPECT_EQ(fieldValue(data, QStringLiteral("minus")).toDouble(), -HUGE_VAL);
}

TEST_F(StoredTypes, ValuesTheStoreCannotKeepAreRefused)
{
    const DocumentReference ref = collection().doc(QStringLiteral("bad"));
    // Fields is a sequence of key and value pairs, so it can hold a number as a key, or the same
    // key twice, until the store checks it. The last case needs that check to go down into nested
    // maps.
    const std::vector<std::pair<const char*, Fields>> cases = {
        {"empty field name", makeFields({{"", 1}})},
        {"number key", Fields{{Value(1), Value(2)}}},
        {"repeated key", Fields{{Value("a"), Value(1)}, {Value("a"), Value(2)}}},
        {"typed number list", makeFields({{"a", Value(std::vector<double>{1.0})}})},
        {"nested empty name", makeFields({{"m", Value(makeFields({{"", 1}}))}})},
    };
    for (const auto& [name, fields] : cases) {
        EXPECT_EQ(errorCode(ref.set(fields)), error_code::invalidArgument) << name;
    }
    // All the cases aim at this one document, so a single refused write that still left a row
    // would show here.
    EXPECT_FALSE(await(ref.get()).exists());
}

// Many maps with the same field names, nested at several depths, next to lists of lists: every
// level must read back its own entries in order.
TEST_F(StoredTypes, NestedMapsAndListsReadBackUnchanged)
{
    // The quote inside the third name has to be escaped in the stored text, as a key and not just
    // as a value.
    auto leaf = [](int i) {
        return Value(makeFields({{"id", i}, {"name", QStringLiteral("n%1").arg(i)}, {"a\"b", i % 2 == 0}}));
    };
    ValueList folders;
    for (int f = 0; f < 3; ++f) {
        ValueList files;
        // Ids are unique across folders: file 5 of folder 2 is 205. A leaf read back under the
        // wrong parent therefore breaks the comparison.
        for (int i = 0; i < 20; ++i)
            files.push_back(leaf(f * 100 + i));
        // The grid is [[1, 2], [], [[3]]]: an empty list between full ones, and a list one level
        // deeper than its neighbours.
        folders.push_back(Value(makeFields({{"id", f},
                                            {"children", Value(std::move(files))},
                                            {"grid", Value(ValueList{Value(ValueList{1, 2}), Value(ValueList{}),
                                                                     Value(ValueList{Value(ValueList{3})})})},
                                            {"name", QStringLiteral("folder %1").arg(f)}})));
    }
    const Fields first = makeFields({{"children", Value(folders)}, {"id", "root"}});
    // The same two names as in the first document, but in the opposite order, so names cannot be
    // carried over by position from one row to the other.
    const Fields second = makeFields({{"id", "other"}, {"children", Value(ValueList{leaf(7)})}});

    // Both in one commit: each row gets its own text.
    WriteBatch batch = Firestore::instance().batch();
    batch.set(collection().doc(QStringLiteral("first")), first);
    batch.set(collection().doc(QStringLiteral("second")), second);
    await(batch.commit());
    EXPECT_EQ(await(collection().doc(QStringLiteral("first")).get()).data(), first);
    EXPECT_EQ(await(collection().doc(QStringLiteral("second")).get()).data(), second);
}

TEST_F(StoredTypes, RowsWrittenByOtherToolsAreRead)
{
    // Written only to have the store opened before the raw row goes in. No check below reads it.
    await(collection().doc(QStringLiteral("opens_the_store")).set({}));
    // Whitespace, escapes, a surrogate pair, an integer written as a number, empty payloads.
    writeRawRow(collectionName(), QStringLiteral("tool"),
                R"( { "name" : { "stringValue" : "caf\u00e9 \ud83d\udcf7\n" } ,
                    "n": {"integerValue": 7}, "r": {"doubleValue": 2},
                    "m": {"mapValue": {}}, "l": {"arrayValue": {}},
                    "k": {"mapValue": {"fields": {"caf\u00e9": {"integerValue": "1"}, "cafe": {"integerValue": "2"},
                                                   "caf\u00e8": {"integerValue": "3"}}}},
                    "cafe": {"mapValue": {"fields": {"caf\u00e8": {"nullValue": null}}}} } )");
    EXPECT_EQ(await(collection().doc(QStringLiteral("tool")).get()).data(),
              makeFields({{"name", QStringLiteral("café 📷\n")},
                          {"n", 7},
                          {"r", 2.0},
                          {"m", Value(ValueMap{})},
                          {"l", Value(ValueList{})},
                          {"k", Value(makeFields({{QStringLiteral("café"), 1}, {"cafe", 2}, {QStringLiteral("cafè"), 3}}))},
                          {"cafe", Value(makeFields({{QStringLiteral("cafè"), nullptr}}))}}));
}

TEST_F(StoredTypes, AnUpdateRightAfterAReadBuildsOnTheRowAsStoredNow)
{
    // Another tool rewrites the row between the read and the update, keeping its version.
    await(collection().doc(QStringLiteral("opens_the_store")).set({}));
    const DocumentReference ref = collection().doc(QStringLiteral("tool"));
    writeRawRow(collectionName(), QStringLiteral("tool"), R"({"a": {"integerValue": "2"}, "b": {"stringValue": "x"}})");
    EXPECT_EQ(await(ref.get()).data(), makeFields({{"a", 2}, {"b", "x"}}));
    writeRawRow(collectionName(), QStringLiteral("tool"), R"({"a": {"integerValue": "3"}})");
    // The update has to start from the row as it is now, {a: 3}. Starting from the copy read above
    // would bring back a = 2 and b.
    await(ref.update(makeFields({{"c", true}})));
    EXPECT_EQ(await(ref.get()).data(), makeFields({{"a", 3}, {"c", true}}));
    // Read and updated in turn, the changes build on one another.
    for (int i = 0; i < 3; ++i) {
        const Fields before = await(ref.get()).data();
        await(ref.update(makeFields({{QStringLiteral("n%1").arg(i), i}})));
        Fields expected = before;
        // A new name goes to the end of the document. In the second round, n1 follows a, c and n0.
        expected.emplace_back(Value(QStringLiteral("n%1").arg(i)), Value(i));
        EXPECT_EQ(await(ref.get()).data(), expected);
    }
}

TEST_F(StoredTypes, DamagedRowsGiveDataLossInsteadOfGarbage)
{
    // Some cases catch a reader that stops too early: 5x begins with a valid number, and the last
    // text is a complete document until the words after its brace. Others are valid JSON of the
    // wrong shape, such as a value with two types or a list at the top.
    const std::vector<const char*> damaged = {
        "",
        "not json",
        R"({"a": {"stringValue": "x"})",
        R"({"a": {"stringValue": 5}})",
        R"({"a": {"integerValue": "5x"}})",
        R"({"a": {"unknownValue": 1}})",
        R"({"a": {"stringValue": "x", "integerValue": "1"}})",
        R"({"a": {"timestampValue": "yesterday"}})",
        R"([1, 2])",
        R"({"a": {"stringValue": "x"}} trailing)",
    };
    await(collection().doc(QStringLiteral("opens_the_store")).set({}));
    for (size_t i = 0; i < damaged.size(); ++i) {
        // A new id for each text, so that no case can be answered from an earlier one.
        const QString id = QStringLiteral("bad%1").arg(i);
        writeRawRow(collectionName(), id, damaged[i]);
        EXPECT_EQ(errorCode(collection().doc(id).get()), error_code::dataLoss) << damaged[i];
    }
}

// A merge of whole fields steps over the stored fields it leaves: one damaged inside stays as
// it was, still refused when read; text that is not a document at all fails the merge.
TEST_F(StoredTypes, AMergeOfWholeFieldsKeepsTheOtherStoredFieldsAsTheyAre)
{
    await(collection().doc(QStringLiteral("opens_the_store")).set({}));
    writeRawRow(collectionName(), QStringLiteral("inner"), R"({"a": {"stringValue": 5}, "b": {"integerValue": "1"}})");
    const DocumentReference inner = collection().doc(QStringLiteral("inner"));
    // The true asks for a merge: b is replaced, c is added, and a is not named.
    await(inner.set(makeFields({{"b", 2}, {"c", "new"}}), SetOptions{true}));
    const std::optional<StoredRow> row = readStoredRow(inner.path());
    ASSERT_TRUE(row);
    // The damaged a is copied as it stands, b keeps its place with its new value, and c comes
    // last.
    EXPECT_EQ(row->data, nlohmann::ordered_json::parse(
                             R"({"a": {"stringValue": 5}, "b": {"integerValue": "2"}, "c": {"stringValue": "new"}})"));
    // A read has to decode a as well, so the successful merge does not make the document readable.
    EXPECT_EQ(errorCode(inner.get()), error_code::dataLoss);

    // The text breaks off where the value of b should be, so there is no complete document to
    // merge into.
    const char* broken = R"({"a": {"stringValue": "x"}, "b": )";
    writeRawRow(collectionName(), QStringLiteral("broken"), broken);
    const DocumentReference ref = collection().doc(QStringLiteral("broken"));
    EXPECT_EQ(errorCode(ref.set(makeFields({{"b", 2}}), SetOptions{true})), error_code::dataLoss);
    EXPECT_EQ(errorCode(ref.get()), error_code::dataLoss);
}

// Collects what is logged, from any thread (the store logs on its own).
class LogCapture {
public:
    // Qt takes a plain function as its handler, so the captured lines are static and shared. Have
    // only one capture alive at a time: a second would add to the same list and clear it when it
    // ends.
    LogCapture() { m_previous = qInstallMessageHandler(&LogCapture::record); }
    ~LogCapture()
    {
        // The previous handler goes back before the list is cleared, so later messages go there
        // and the next capture starts empty.
        qInstallMessageHandler(m_previous);
        std::lock_guard lock(mutex());
        lines().clear();
    }
    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // logging.
    static QStringList captured()
    {
        std::lock_guard lock(mutex());
        return lines();
    }

private:
    static void record(QtMsgType, const QMessageLogContext&, const QString& line)
    {
        std::lock_guard lock(mutex());
        lines().append(line);
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    QtMessageHandler m_previous = nullptr;
};

TEST_F(StoredTypes, DamagedRowsAreSkippedByQueriesAndFailOnlyTheirOwnReads)
{
    WriteBatch batch = db.batch();
    batch.set(collection().doc(QStringLiteral("a")), makeFields({{"owner", "ann"}, {"rank", 1}}));
    batch.set(collection().doc(QStringLiteral("m")), makeFields({{"owner", "ann"}, {"rank", 2}}));
    batch.set(collection().doc(QStringLiteral("z")), makeFields({{"owner", "ann"}, {"rank", 3}}));
    await(batch.commit());
    // The ids sort between a and z, so the bad rows lie among the good ones and not after them.
    // The first two are valid JSON with a matching owner and a rank. Only their times, in the
    // years 10000 and 0, lie outside the span a timestamp can have.
    const std::vector<std::pair<QString, const char*>> damaged = {
        {QStringLiteral("b_year_10000"),
         R"({"owner": {"stringValue": "ann"}, "rank": {"integerValue": "4"}, "at": {"timestampValue": "10000-01-01T00:00:00Z"}})"},
        {QStringLiteral("c_year_0"),
         R"({"owner": {"stringValue": "ann"}, "rank": {"integerValue": "5"}, "at": {"timestampValue": "0000-12-31T00:00:00Z"}})"},
        {QStringLiteral("d_not_json"), R"({"owner": {"stringValue": "ann"}, "rank": )"},
    };
    for (const auto& [id, data] : damaged)
        writeRawRow(collectionName(), id, data);

    LogCapture log;
    const QStringList good = {"a", "m", "z"};
    // The limit of 10 is above the six rows present, so it cuts nothing off. Ranks rise with the
    // ids, which lets one expected list serve all four queries.
    const std::vector<std::pair<const char*, Query>> queries = {
        {"all", collection()},
        {"equality", collection().where(QStringLiteral("owner"), "ann")},
        {"order", collection().orderBy(QStringLiteral("rank"))},
        {"limit", collection().limit(10)},
    };
    for (const auto& [name, query] : queries) {
        const QuerySnapshot found = await(query.get());
        QStringList ids;
        for (const DocumentSnapshot& doc : found.docs())
            ids.append(doc.id());
        EXPECT_EQ(ids, good) << name;
    }
    for (const auto& [id, data] : damaged) {
        EXPECT_EQ(errorCode(collection().doc(id).get()), error_code::dataLoss) << id.toStdString();
        // An update builds on the stored fields, so it fails as the read does, even though it
        // names only rank.
        EXPECT_EQ(errorCode(collection().doc(id).update(makeFields({{"rank", 9}}))), error_code::dataLoss) << id.toStdString();
    }
    // Each skipped row is named, with its code.
    const QStringList lines = LogCapture::captured();
    for (const auto& [id, data] : damaged) {
        const QString path = collectionName() + QLatin1Char('/') + id;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return line.contains(error_code::dataLoss) && line.contains(path);
        })) << lines.join(QLatin1Char('\n')).toStdString();
    }
    // A damaged row can be replaced whole, and is whole again.
    await(collection().doc(QStringLiteral("d_not_json")).set(makeFields({{"owner", "ann"}})));
    // The four are a, m, z and the replaced row. The two with years out of range are still
    // skipped.
    EXPECT_EQ(await(collection().where(QStringLiteral("owner"), "ann").get()).size(), 4);
}

} // namespace
} // namespace kv::test
