#include "cloud_fixture.h"
#include "stored_row.h"

#include <cmath>

using namespace kv;
using namespace kv::cloud;

namespace kv::test {
namespace {

using StoredTypes = CloudTest;

Fields everyKind()
{
    return makeFields({{"int", 5},
                       {"real", 5.0},
                       {"big", int64_t(9007199254740993)},
                       {"text", "Zoë 📷"},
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
    for (const auto& [key, value] : d.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"int", "real", "big", "text", "yes", "nothing", "when", "bytes", "map", "empty"}));

    EXPECT_EQ(d["int"], nlohmann::ordered_json({{"integerValue", "5"}}));
    ASSERT_TRUE(d["real"]["doubleValue"].is_number_float());
    EXPECT_EQ(d["real"]["doubleValue"].get<double>(), 5.0);
    EXPECT_EQ(d["big"]["integerValue"], "9007199254740993");
    EXPECT_EQ(d["text"]["stringValue"], "Zoë 📷");
    EXPECT_EQ(d["yes"]["booleanValue"], true);
    EXPECT_TRUE(d["nothing"].contains("nullValue"));
    EXPECT_EQ(d["when"]["timestampValue"], "2023-11-14T22:13:20.123456789Z");
    EXPECT_EQ(d["bytes"]["bytesValue"], "AAH/");
    EXPECT_EQ(d["map"]["mapValue"]["fields"]["inner"]["doubleValue"], 1.25);
    EXPECT_EQ(d["map"]["mapValue"]["fields"]["list"]["arrayValue"]["values"][1]["stringValue"], "a");
    EXPECT_GT(row->version, 0);
    EXPECT_FALSE(row->createTime.empty());
}

TEST_F(StoredTypes, NonFiniteRealsSurvive)
{
    const DocumentReference ref = collection().doc(QStringLiteral("inf"));
    await(ref.set(makeFields({{"nan", std::nan("")}, {"inf", HUGE_VAL}, {"minus", -HUGE_VAL}})));
    const Fields data = await(ref.get()).data();
    EXPECT_TRUE(std::isnan(fieldValue(data, QStringLiteral("nan")).toDouble()));
    EXPECT_EQ(fieldValue(data, QStringLiteral("inf")).toDouble(), HUGE_VAL);
    EXPECT_EQ(fieldValue(data, QStringLiteral("minus")).toDouble(), -HUGE_VAL);
}

TEST_F(StoredTypes, ValuesTheStoreCannotKeepAreRefused)
{
    const DocumentReference ref = collection().doc(QStringLiteral("bad"));
    const std::vector<std::pair<const char*, Fields>> cases = {
        {"empty field name", makeFields({{"", 1}})},
        {"number key", Fields{{Value(1), Value(2)}}},
        {"repeated key", Fields{{Value("a"), Value(1)}, {Value("a"), Value(2)}}},
        {"typed number list", makeFields({{"a", Value(std::vector<double>{1.0})}})},
        {"nested empty name", makeFields({{"m", Value(makeFields({{"", 1}}))}})},
    };
    for (const auto& [name, fields] : cases) {
        EXPECT_EQ(errorCode(ref.set(fields)), QStringLiteral("invalid-argument")) << name;
    }
    EXPECT_FALSE(await(ref.get()).exists());
}

} // namespace
} // namespace kv::test
