// A document read goes from its stored typed JSON straight to the channel codec. Whatever the
// fields hold, the bytes are those of the decoded fields encoded as before, at any position in a
// message, and they decode to the same values and kinds. A commit's lists go the other way, from
// the wire straight to the stored text, which is the text of their values.
#include "field_ops.h"
#include "store_call.h"
#include "store_error.h"
#include "store_timestamp.h"
#include "typed_json.h"
#include "wire_form.h"

#include "kavisto/channels/cloud_types.h"
#include "kavisto/channels/method_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>

using namespace kv;
using namespace kv::document_store;

namespace {

// Keeps the entries in the order given and does not drop repeated keys; the tests of refused
// values need a map with the same key twice.
ValueMap fields(std::initializer_list<std::pair<const char*, Value>> entries)
{
    ValueMap map;
    for (const auto& [key, value] : entries)
        map.emplace_back(Value(QString::fromUtf8(key)), value);
    return map;
}

// Folders of files with text, integer and real fields, like a project's photo-selection tree.
Value treeNode(int& counter, int depth)
{
    // Taken before the children are built, so a parent's number is lower than those of its
    // descendants.
    const int id = counter++;
    ValueList children;
    // The counter is shared by the whole tree, so the cap holds across all folders. Nodes at depth
    // 0 get an empty list.
    for (int i = 0; depth > 0 && i < 24 && counter < 10'000; ++i)
        children.push_back(treeNode(counter, depth - 1));
    // The ratings run 0.0, 0.5, 1.0 and so on, so half of them are whole numbers that must still
    // come back as reals, next to sizes that are integers.
    return Value(fields({{"id", QStringLiteral("node-%1").arg(id)},
                         {"size", int64_t(24'000'000 + id)},
                         {"rating", 0.5 * (id % 10)},
                         {"children", Value(std::move(children))}}));
}

ValueMap largeTree()
{
    // A full root holds 1 + 24 + 576 = 601 nodes, so 16 roots make 9,616 and the seventeenth is
    // cut off after the remaining 384, at exactly 10,000.
    int counter = 0;
    ValueList roots;
    while (counter < 10'000)
        roots.push_back(treeNode(counter, 2));
    return fields({{"remoteFiles", Value(std::move(roots))}});
}

// Wraps a text in the given number of containers, from the inside out: two levels of maps give
// {"in": {"in": "bottom"}}.
Value nested(int levels, bool maps)
{
    Value value("bottom");
    for (int i = 0; i < levels; ++i)
        value = maps ? Value(fields({{"in", value}})) : Value(ValueList{value});
    return value;
}

// The keys are distinct; a test that wants a repeated one appends it.
ValueMap wideMap(int count)
{
    ValueMap map;
    for (int i = 0; i < count; ++i)
        map.emplace_back(Value(QStringLiteral("key%1").arg(i)), Value(int64_t(i)));
    return map;
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters
// and digits.
struct Document {
    const char* name;
    ValueMap fields;
};

const std::vector<Document>& documents()
{
    // Values at the edges of their kinds. 9007199254740993 is 2^53 + 1, which no double can hold,
    // so it changes if it ever passes through one. The sizes 300 and 70,000 lie beyond what one
    // byte and two bytes can count (255 and 65,535), so lengths of different widths are written.
    // The NaN entry needs a Value equality that holds NaN equal to itself.
    static const std::vector<Document> table = {
        {"Empty", {}},
        {"IntegersAndRealsStayApart",
         fields({{"int", 5}, {"real", 5.0}, {"negativeZero", -0.0}, {"small", int64_t(-2147483648LL)},
                 {"beyondInt32", int64_t(2147483648LL)}, {"min", std::numeric_limits<int64_t>::min()},
                 {"max", std::numeric_limits<int64_t>::max()}, {"beyondDoubles", int64_t(9007199254740993LL)},
                 {"tiny", 5e-324}, {"huge", 1.7976931348623157e308}, {"third", 1.0 / 3}, {"nan", std::nan("")},
                 {"infinity", HUGE_VAL}, {"minusInfinity", -HUGE_VAL}})},
        {"Timestamps",
         fields({{"epoch", cloud_wire::makeTimestamp(0, 0)}, {"nanos", cloud_wire::makeTimestamp(1'700'000'000, 123'456'789)},
                 {"first", cloud_wire::makeTimestamp(cloud_wire::kEarliestTimestampSeconds, 0)},
                 {"last", cloud_wire::makeTimestamp(cloud_wire::kLatestTimestampSeconds, 999'999'000)}})},
        {"NullBoolAndBytes",
         fields({{"nothing", nullptr}, {"yes", true}, {"no", false}, {"noBytes", QByteArray()},
                 {"bytes", QByteArray("\x00\x01\xff\x80", 4)}, {"manyBytes", QByteArray(70'000, '\xab')}})},
        {"Texts",
         fields({{"empty", ""}, {"unicode", "Zoë Łódź Ελλάδα 北京 📷"}, {"nul", QString::fromUtf16(u"a\0b", 3)},
                 {"escapes", QStringLiteral("quote \" backslash \\ slash / newline \n tab \t bell \x07 del \x7f")},
                 {"byteOrderMark", QString::fromUtf16(u"\uFEFFmark")},
                 {"long", QString(300, QChar(u'é'))}, {"veryLong", QString(70'000, QLatin1Char('x'))},
                 {QStringLiteral("key with \" \\ \n and 📷").toUtf8().constData(), "odd key"}})},
        {"NestedMapsAndLists",
         fields({{"map", Value(fields({{"inner", 1.25}, {"list", Value(ValueList{Value(1), Value("a"), Value(2.0)})}}))},
                 {"emptyMap", Value(ValueMap{})}, {"emptyList", Value(ValueList{})},
                 {"listOfLists", Value(ValueList{Value(ValueList{}), Value(ValueList{Value(nullptr)})})},
                 {"deepMaps", nested(100, true)}, {"deepLists", nested(200, false)}})},
        {"WideMapsAndLists",
         fields({{"wide", Value(wideMap(300))}, {"wider", Value(wideMap(70'000))},
                 {"long", Value(ValueList(300, Value(1.5)))}})},
        {"LargeTree", largeTree()},
    };
    return table;
}

// Every TEST_P of this suite runs once for each document of the table.
class StoredTextTranscoding : public ::testing::TestWithParam<Document> {};

// The default time has no effect on the documents of the table, as none of them holds a server
// timestamp.
std::string storedText(const ValueMap& map)
{
    std::string text;
    encodeFieldsText(text, map, StoreTimestamp{});
    return text;
}

TEST_P(StoredTextTranscoding, GivesTheBytesOfTheDecodedFields)
{
    const std::string text = storedText(GetParam().fields);
    const ValueMap decoded = decodeFieldsText(text);
    // Checked before any bytes are compared: the expected bytes below come from the decoded
    // fields, so a decoding error would otherwise appear on both sides and go unnoticed.
    ASSERT_EQ(decoded, GetParam().fields);

    // Alone, and after a byte that moves every aligned number.
    CodecWriter alone;
    transcodeFieldsText(text, alone);
    EXPECT_EQ(alone.take(), StandardCodec::instance().encode(Value(decoded)));
    const QByteArray reply = encodeSuccessEnvelope([&](CodecWriter& out) { transcodeFieldsText(text, out); });
    EXPECT_EQ(reply, MethodCodec::encodeSuccessEnvelope(Value(decoded)));

    // Reads the reply as a client would, so the kinds are compared with the original fields and
    // not only the bytes with another encoder's.
    const MethodResult read = MethodCodec::decodeEnvelope(reply);
    ASSERT_TRUE(read.ok);
    ASSERT_TRUE(read.value.isMap());
    EXPECT_EQ(read.value.toMap(), GetParam().fields);
}

// Applies to the whole suite, including the TEST_P bodies that follow further down.
INSTANTIATE_TEST_SUITE_P(Documents, StoredTextTranscoding, ::testing::ValuesIn(documents()),
                         [](const ::testing::TestParamInfo<Document>& info) { return std::string(info.param.name); });

// A merge of whole fields, written into the stored text without decoding the rest: the bytes
// are those of the merged fields encoded whole.
TEST_P(StoredTextTranscoding, SplicingWholeFieldsGivesTheBytesOfTheMergedFields)
{
    const ValueMap& stored = GetParam().fields;
    const std::string text = storedText(stored);
    // Given to both ways of writing, so that the time cannot make them differ.
    const StoreTimestamp serverTime = *StoreTimestamp::parse("2026-12-16T10:00:00.000001Z");
    // No change at all, one new field holding a list, and two new fields whose order must be kept.
    std::vector<ValueMap> merges = {
        {},
        fields({{"added", Value(ValueList{Value("x"), Value(fields({{"in", 1}}))})}}),
        fields({{"added", 1}, {"alsoAdded", "two"}}),
    };
    // An empty document has no first or last field to replace. The second merge names a new field
    // before the replaced one: the stored field must still keep its place, with the new one after
    // it. In a document of one field both merges replace the same one.
    if (!stored.empty()) {
        merges.push_back(ValueMap{{stored.front().first, Value(ValueList{Value(int64_t(7))})}});
        merges.push_back(ValueMap{{Value("new"), Value(nullptr)},
                                  {stored.back().first, Value(QStringLiteral("replaced \" \\ 📷"))}});
    }
    for (const ValueMap& merge : merges) {
        // Splicing is meant only for merges that pass this test; the table's merges must all
        // qualify.
        ASSERT_TRUE(replacesWholeFields(merge));
        ValueMap merged = stored;
        // The slow way serves as the reference: merge the values, then encode everything again.
        mergeFields(merged, merge);
        std::string whole;
        encodeFieldsText(whole, merged, serverTime);
        std::string spliced;
        spliceFieldsText(spliced, text, merge, serverTime);
        EXPECT_EQ(spliced, whole);
    }
}

// A commit that sets `data` at `path`, as the app sends it, decoded as the store decodes it.
ValueMap committedData(const QString& path, const ValueMap& data)
{
    const Value write(fields({{"op", "set"}, {"path", path}, {"data", Value(data)}, {"merge", true}}));
    const Value arguments(fields({{"writes", Value(ValueList{write})}, {"preconditions", Value(ValueList{})}}));
    // A real trip through the message bytes: only values that came from decodeStoreCall can carry
    // a wire form, while those built in the test have none.
    const MethodCall call = decodeStoreCall(MethodCodec::encodeMethodCall(MethodCall{QStringLiteral("commit"), arguments}));
    return call.arguments["writes"].toList().at(0)["data"].toMap();
}

// The document's fields, and the document whole inside a list, so every kind comes off the wire.
std::vector<ValueMap> committedForms(const ValueMap& document)
{
    // Only lists are kept in wire form, so a document's top-level texts, numbers and maps would
    // never be written from the wire on their own. Wrapped in a list they are. The server
    // timestamp between the two copies also checks that the given time is filled in there.
    const Value serverTimestamp = Value::extension(cloud_wire::kServerTimestamp, {});
    return {document, fields({{"all", Value(ValueList{Value(document), serverTimestamp, Value(document)})}})};
}

TEST_P(StoredTextTranscoding, ACommitsListsAreWrittenFromTheWireAsTheirValuesWouldBe)
{
    const StoreTimestamp serverTime = *StoreTimestamp::parse("2026-12-16T10:00:00.000001Z");
    // Holds a field named "all", so the wrapped form replaces a stored field when spliced, not
    // only adds one.
    const std::string stored = storedText(fields({{"kept", "x"}, {"all", 1}}));
    for (const ValueMap& data : committedForms(GetParam().fields)) {
        std::string fromValues;
        encodeFieldsText(fromValues, data, serverTime);
        // Paths of two lengths move every aligned number of the message.
        for (const QString& path : {QStringLiteral("c/d"), QStringLiteral("c/dd")}) {
            const ValueMap committed = committedData(path, data);
            // The loop below pairs the fields by index, so the sizes must agree first.
            ASSERT_EQ(committed.size(), data.size());
            // Exactly the top-level lists have a wire form, empty ones included. A map that
            // contains lists has none of its own, so the equality fails both when a list was
            // decoded needlessly and when something else was kept raw.
            for (size_t i = 0; i < data.size(); ++i)
                EXPECT_EQ(wireFormOf(committed[i].second).has_value(), data[i].second.isList());
            std::string fromWire;
            encodeFieldsText(fromWire, committed, serverTime);
            EXPECT_EQ(fromWire, fromValues);
            // Documents with a map at the top level are left out in their plain form, since such a
            // field is merged and not replaced.
            if (replacesWholeFields(data)) {
                std::string splicedValues;
                spliceFieldsText(splicedValues, stored, data, serverTime);
                std::string splicedWire;
                spliceFieldsText(splicedWire, stored, committed, serverTime);
                EXPECT_EQ(splicedWire, splicedValues);
            }
        }
    }
}

// What the store cannot keep is refused from the wire with the error it gives for the values.
TEST(CommittedLists, RefuseWhatTheStoreCannotKeepAsTheirValuesAre)
{
    // The repeat comes after twenty other entries, far from the first "key3", so finding it takes
    // more than a look at neighbours or at a very small map.
    ValueMap wideRepeated = wideMap(20);
    wideRepeated.emplace_back(Value("key3"), Value(1));
    // In order: a delete marker inside a list, an empty name, a key that is no text, two repeated
    // keys, two typed number arrays, an extension of another type, and 130 levels of maps, where
    // the field lookup test further down stores 127.
    const Value refused[] = {
        Value::extension(cloud_wire::kDeleteField, {}),
        Value(fields({{"", 1}})),
        Value(ValueMap{{Value(7), Value(1)}}),
        Value(fields({{"a", 1}, {"b", 2}, {"a", 3}})),
        Value(std::move(wideRepeated)),
        Value(std::vector<int32_t>{1, 2}),
        Value(std::vector<double>{0.5}),
        Value::extension(200, {Value(1)}),
        nested(130, true),
    };
    for (const Value& value : refused) {
        SCOPED_TRACE(value.debugString().toStdString());
        // Placed in a list, behind a good element, so that the value reaches the encoder in wire
        // form and is not refused for being first.
        const ValueMap data = fields({{"list", Value(ValueList{Value(1), value})}});
        QString expected;
        // The values set the expected message; the wire form then has to be refused with the same
        // one, so a client cannot tell which way its data was read.
        try {
            std::string text;
            encodeFieldsText(text, data, StoreTimestamp{});
            ADD_FAILURE() << "the values were kept";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.code(), error_code::invalidArgument);
            expected = error.message();
        }
        try {
            std::string text;
            encodeFieldsText(text, committedData(QStringLiteral("c/d"), data), StoreTimestamp{});
            ADD_FAILURE() << "the wire form was kept";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.code(), error_code::invalidArgument);
            EXPECT_EQ(error.message(), expected);
        }
    }
}

// The wire form's own type byte is refused from outside, so no message makes one up.
TEST(CommittedLists, NoMessageCarriesAWireFormOfItsOwn)
{
    const QByteArray forged = StandardCodec::instance().encode(Value::extension(255, {Value(QByteArray("x")), Value(0)}));
    // The general codec takes this type byte without complaint, so the refusal below has to come
    // from decodeStoreCall.
    const Value forgedValue = StandardCodec::instance().decode(forged);
    // The value sits both in a write's data and in an argument of no meaning, and is sent with two
    // methods, so the refusal must not depend on the method.
    for (const char* method : {"commit", "get"}) {
        const Value write(fields({{"op", "set"}, {"path", "c/d"}, {"data", Value(fields({{"f", forgedValue}}))}}));
        const Value arguments(fields({{"writes", Value(ValueList{write})}, {"path", "c/d"}, {"x", forgedValue}}));
        EXPECT_THROW(decodeStoreCall(MethodCodec::encodeMethodCall(MethodCall{QString::fromLatin1(method), arguments})),
                     CodecError)
            << method;
    }
}

// Looks for an extension of the given type at any depth, in map keys as well as values, because a
// damaged message can put one anywhere.
bool holdsType(const Value& value, uint8_t type)
{
    if (value.isList())
        return std::any_of(value.toList().begin(), value.toList().end(), [&](const Value& v) { return holdsType(v, type); });
    if (value.isMap())
        return std::any_of(value.toMap().begin(), value.toMap().end(),
                           [&](const auto& entry) { return holdsType(entry.first, type) || holdsType(entry.second, type); });
    // The fields are wrapped in a Value again so that the branches above can search them.
    if (value.isExtension())
        return value.toExtension().type == type || holdsType(Value(*value.toExtension().fields), type);
    return false;
}

// The stored text of each write's data, or the error that refuses it.
std::vector<std::string> storedTexts(const Value& arguments)
{
    std::vector<std::string> texts;
    // Damage can leave arguments of any shape. Whatever is not a list of writes with a map as data
    // is passed over, in the same way for both decodings that are compared.
    const Value* writes = arguments.find(QStringLiteral("writes"));
    if (!writes || !writes->isList())
        return texts;
    for (const Value& write : writes->toList()) {
        const Value* data = write.find(QStringLiteral("data"));
        if (!data || !data->isMap())
            continue;
        try {
            std::string text;
            encodeFieldsText(text, data->toMap(), StoreTimestamp{});
            texts.push_back(text);
        } catch (const StoreError& error) {
            // A refusal takes the write's place in the result, so comparing two results also
            // compares which write was refused and with what message.
            texts.push_back("refused: " + error.message().toStdString());
        }
    }
    return texts;
}

// Damaged commits: the store's decoding refuses what the codec refuses (and a wire form of its
// own), and what it takes gives the stored texts and refusals the decoded values give.
TEST(CommittedLists, DamagedCommitsAreTakenAndRefusedAsTheirValuesAre)
{
    // Mixes texts of several bytes per character, reals, a timestamp, an integer beyond 32 bits,
    // bytes and a nested list, so that random damage can fall on many kinds of content.
    const Value node(fields({{"id", "node-1"}, {"name", QStringLiteral("Zoë 写真 📷.jpg")}, {"size", 24e6},
                             {"at", cloud_wire::makeTimestamp(1'700'000'000, 5)}, {"n", int64_t(1) << 40},
                             {"children", Value(ValueList{Value(fields({{"id", "node-2"}, {"bytes", QByteArray("\x01\xff", 2)}}))})}}));
    const Value write(fields({{"op", "set"}, {"path", "c/d"},
                              {"data", Value(fields({{"tree", Value(ValueList{node, node, Value(std::vector<double>{1.5})})},
                                                     {"name", "x"}, {"map", Value(fields({{"list", Value(ValueList{Value(1)})}}))}}))},
                              {"merge", true}}));
    // Two equal writes: damage to one can leave the other whole and still compared.
    const QByteArray valid = MethodCodec::encodeMethodCall(
        MethodCall{QStringLiteral("commit"), Value(fields({{"writes", Value(ValueList{write, write})}}))});
    // A fixed seed repeats the same damage on every run of a build, so a failing round can be
    // looked at again.
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> byte(0, 255);
    int taken = 0;
    for (int round = 0; round < 4000; ++round) {
        QByteArray damaged = valid;
        // One, two or three bytes, by round. A byte may be hit twice or be replaced by its own
        // value, so an occasional message stays as it was.
        for (int i = 0, flips = 1 + round % 3; i < flips; ++i)
            damaged[qsizetype(random() % size_t(damaged.size()))] = char(byte(random));
        // The general decoding is the reference; an empty optional means that it refused the
        // message.
        std::optional<MethodCall> plain;
        try {
            plain = MethodCodec::decodeMethodCall(damaged);
        } catch (const CodecError&) {
        }
        std::optional<MethodCall> stored;
        try {
            stored = decodeStoreCall(damaged);
        } catch (const CodecError&) {
        }
        if (!plain) {
            EXPECT_FALSE(stored) << damaged.toHex().toStdString();
            continue;
        }
        // The store may refuse more than the codec in one case only: the damage produced an
        // extension of type 255, the wire form's own.
        if (!stored) {
            EXPECT_TRUE(holdsType(plain->arguments, 255)) << damaged.toHex().toStdString();
            continue;
        }
        ++taken;
        EXPECT_EQ(stored->method, plain->method);
        EXPECT_EQ(storedTexts(stored->arguments), storedTexts(plain->arguments)) << damaged.toHex().toStdString();
    }
    // Without this the test would also pass if every damaged message were refused and no texts
    // were ever compared.
    EXPECT_GT(taken, 100);
}

// Texts that are no JSON object of fields.
std::vector<std::string> notJsonObjects()
{
    // Cut short, closed once too often or with the wrong bracket, a comma or colon out of place,
    // an open string, and text after the end. Both splicing and transcoding have to refuse them,
    // though neither decodes the whole text into values first.
    return {
        "",
        "{",
        "}",
        R"({"a":{"stringValue":"x"})",
        R"({"a":{"stringValue":"x"}}})",
        R"({"a":{"stringValue":"x"}]})",
        R"({"a":{"stringValue":"x"},})",
        R"({"a" {"stringValue":"x"}})",
        R"({"a":{"stringValue":"x}})",
        R"({"a":{"stringValue":"x"}} trailing)",
    };
}

TEST(StoredTextSplicing, OnlyWholeFieldsAreSpliced)
{
    // A list is replaced as one value, so a map inside it does not stand in the way.
    EXPECT_TRUE(replacesWholeFields(fields({{"list", Value(ValueList{Value(fields({{"in", 1}}))})}, {"n", nullptr}})));
    EXPECT_FALSE(replacesWholeFields(fields({{"map", Value(fields({{"in", 1}}))}}))); // maps merge deeply
    EXPECT_FALSE(replacesWholeFields(fields({{"gone", Value::extension(cloud_wire::kDeleteField, {})}})));
    EXPECT_FALSE(replacesWholeFields(fields({{"", 1}})));
}

TEST(StoredTextSplicing, KeepsStoredFieldsAsTheyAreWrittenAndRefusesBrokenText)
{
    const ValueMap merge = fields({{"a", 2}, {"z", true}});
    std::string out;
    // The value of "a" is replaced where it stands, its key and the spacing around the colon stay,
    // "b" keeps its escaped name and its number without quotes, and "z" goes to the end. Only the
    // spaces between fields are dropped.
    spliceFieldsText(out, R"( { "a" : { "stringValue" : "x" } , "\u0062":{"integerValue":7} } )", merge, StoreTimestamp{});
    EXPECT_EQ(out, R"({"a" : {"integerValue":"2"},"\u0062":{"integerValue":7},"z":{"booleanValue":true}})");
    EXPECT_EQ(decodeFieldsText(out), fields({{"a", 2}, {"b", 7}, {"z", true}}));

    // The decoder accepts a text with "a" twice, as the test of other texts shows; splicing must
    // refuse it, because the merge would have two places to put one value.
    std::vector<std::string> broken = notJsonObjects();
    broken.emplace_back(R"({"a":{"stringValue":"1"},"a":{"integerValue":"2"}})"); // a replaced name twice
    for (const std::string& text : broken) {
        SCOPED_TRACE(text);
        EXPECT_THROW(spliceFieldsText(out, text, merge, StoreTimestamp{}), StoreError);
    }
}

// A query's field is found behind fields nested as deeply as a document may hold.
TEST(StoredTextFieldLookup, StepsOverTheDeepestFields)
{
    for (const bool maps : {true, false}) {
        // "name" is stored behind "deep", so the lookup has to get past every level before it can
        // compare. Maps and lists are tried at different depths.
        const std::string text = storedText(fields({{"deep", nested(maps ? 127 : 250, maps)}, {"name", "x"}}));
        EXPECT_TRUE(fieldEquals(text, {"name"}, Value("x"))) << (maps ? "maps" : "lists");
    }
}

// Stored text written by other means: any spacing, escapes where none are needed, numbers
// without quotes.
TEST(StoredTextTranscodingOfOtherTexts, AreReadAsTheDecoderReadsThem)
{
    // Includes a lone surrogate, bytes that are not UTF-8, a time with an offset, a repeated name,
    // and maps and lists with their "fields" or "values" left out.
    const std::string texts[] = {
        R"( { "a" : { "stringValue" : "x" } , "b":{"integerValue":7},"c":{"doubleValue":"NaN"} } )",
        R"({"\u0061\u00e9":{"stringValue":"\ud83d\udcf7 \u00e9 \/ \b\f"},"lone":{"stringValue":"\udc00"}})",
        R"({"m":{"mapValue":{}},"l":{"arrayValue":{}},"n":{"mapValue":{"fields":{}}},"e":{"arrayValue":{"values":[]}}})",
        R"({"when":{"timestampValue":"2024-05-01T10:20:30.5+02:00"},"x":{"bytesValue":"AAEC"}})",
        "{\"raw\":{\"stringValue\":\"bad \xff\xfe utf-8\"}}",
        R"({"a":{"stringValue":"1"},"a":{"integerValue":"2"}})",
        // Payload keys spelled with escapes, and "fields" as a field's name and as a text.
        R"({"m":{"mapValue":{"\u0066ields":{"a":{"integerValue":"1"},"b":{"nullValue":null}}}},)"
        R"("l":{"arrayValue":{"\u0076alues":[{"nullValue":null},{"stringValue":"fields"}]}}})",
        R"({"fields":{"mapValue":{"fields":{"fields":{"stringValue":"fields"},"x":{"mapValue":{"fields" : { }}}}}}})",
    };
    // No result is spelled out here: whatever the decoder makes of such a text, the transcoder
    // must make the same, or a read would show other values than the rest of the store works with.
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const ValueMap decoded = decodeFieldsText(text);
        CodecWriter out;
        transcodeFieldsText(text, out);
        EXPECT_EQ(out.take(), StandardCodec::instance().encode(Value(decoded)));
    }
}

TEST(StoredTextTranscodingOfOtherTexts, RefusesWhatTheDecoderRefuses)
{
    // To the broken JSON this adds texts whose fault lies in a field's value: an unknown kind, an
    // integer with a fraction, a map with a foreign key (where an empty one is accepted), a time
    // that is none, and damage deep inside a list.
    std::vector<std::string> texts = notJsonObjects();
    texts.insert(texts.end(), {
        R"({"a":{"unknownValue":1}})",
        R"({"a":{"integerValue":"5.5"}})",
        R"({"a":{"arrayValue":{"values":[{"nullValue":null},]}}})",
        R"({"a":{"arrayValue":{"values":[{"nullValue":null}}}})",
        R"({"a":{"mapValue":{"other":{}}}})",
        R"({"a":{"timestampValue":"yesterday"}})",
        R"({"a":{"booleanValue":maybe}})",
    });
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Shows first that the decoder refuses the text, so the transcoder is held to the same
        // rule and not to a stricter one.
        EXPECT_THROW(decodeFieldsText(text), StoreError);
        CodecWriter out;
        EXPECT_THROW(transcodeFieldsText(text, out), StoreError);
    }
}

} // namespace
