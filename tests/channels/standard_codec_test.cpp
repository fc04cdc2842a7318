/*
 * Encodes values to bytes and reads them back, and checks the bytes themselves against
 * hand-written ones. Most tests go through roundTrip, while the malformed and damaged cases feed
 * raw bytes to two ways of reading: decode, which builds a Value, and CodecReader::skipValue,
 * which only steps over one. The helpers skipsWhole and decodes turn a CodecError into false, so
 * the two answers can be compared as booleans; an exception of another kind escapes them and fails
 * the test. The shared codec instance is used except where a subclass narrows the accepted
 * extension types.
 */
#include "kavisto/channels/standard_codec.h"

#include "kavisto/channels/codec_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace kv {
namespace {

// Takes ints so that bytes above 127 can be written as they stand; a braced list of char would
// reject them as narrowing where char is signed. The cast keeps the low eight bits, so 0xf0
// becomes the byte F0.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

Value roundTrip(const Value& value)
{
    return StandardCodec::instance().decode(StandardCodec::instance().encode(value));
}

// Whether stepping over the input takes it whole as one value, without building it.
bool skipsWhole(const QByteArray& input, const StandardCodec& codec = StandardCodec::instance())
{
    try {
        CodecReader reader(codec, input);
        reader.skipValue();
        // skipValue stops after one value, so trailing bytes are refused only here: {0, 0} is a
        // null followed by a byte that belongs to nothing.
        reader.expectEnd();
        return true;
    } catch (const CodecError&) {
        return false;
    }
}

bool decodes(const QByteArray& input, const StandardCodec& codec = StandardCodec::instance())
{
    try {
        // The decoded value is dropped, since only whether CodecError was thrown matters to the
        // callers.
        codec.decode(input);
        return true;
    } catch (const CodecError&) {
        return false;
    }
}

struct RoundTripCase {
    // Becomes the last part of the generated test name, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    Value value;
};

class StandardCodecRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(StandardCodecRoundTrip, DecodesToTheSameValueAndKind)
{
    const Value& original = GetParam().value;
    const Value decoded = roundTrip(original);
    // Equality has to be wider than a plain comparison of the stored data in two cases: the nan
    // case needs two NaNs to be equal, and the uint8_list case needs a byte list to equal the
    // bytes it comes back as.
    EXPECT_EQ(decoded, original) << decoded.debugString().toStdString();
    // Stepping over it, also after a byte that moves every aligned number, ends where it ends.
    const QByteArray encoded = StandardCodec::instance().encode(original);
    EXPECT_TRUE(skipsWhole(encoded));
    // The list takes three bytes before the value under test: type 12, count 2 and the single byte
    // for true. The reader therefore starts at offset 3. A double then has its type at 3 and its
    // number at 8, after four bytes of padding instead of the seven it has when it stands alone.
    const QByteArray inList = StandardCodec::instance().encode(Value(ValueList{Value(true), original}));
    CodecReader reader(StandardCodec::instance(), inList, 3);
    reader.skipValue();
    EXPECT_TRUE(reader.atEnd());
    // Unsigned 8-bit lists come back as bytes; every other kind comes back as itself.
    if (std::holds_alternative<std::vector<uint8_t>>(original.storage()))
        EXPECT_TRUE(decoded.isBytes());
    else
        EXPECT_EQ(decoded.storage().index(), original.storage().index()) << original.debugString().toStdString();
}

// The keys are unsorted and of mixed types, and one value is an empty map, so sorting the keys or
// assuming text keys would show. KeepsKeyOrderInNestedMaps reads the entries by position, so
// reordering them here breaks it.
Value nestedMap()
{
    return ValueMap{
        {Value("zeta"), Value(1)},
        {Value("alpha"), Value(ValueMap{{Value("y"), Value(2.5)}, {Value("b"), Value(ValueList{1, "x", nullptr})}})},
        {Value(7), Value("int key")},
        {Value("mid"), Value(ValueMap{})},
    };
}

// The integers stand at the limits of the 32-bit and 64-bit ranges, where the choice between the
// four-byte and the eight-byte form could go wrong. The bytes case passes its length of 3 because
// the data starts with a zero byte, which would otherwise end it. The lambda at the end names each
// test after its case, so a failure shows "nan" and not an index.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, StandardCodecRoundTrip,
    ::testing::Values(
        RoundTripCase{"null", Value()}, RoundTripCase{"true", Value(true)}, RoundTripCase{"false", Value(false)},
        RoundTripCase{"zero", Value(0)}, RoundTripCase{"negative", Value(-42)},
        RoundTripCase{"int32_max", Value(int64_t(std::numeric_limits<int32_t>::max()))},
        RoundTripCase{"int32_min", Value(int64_t(std::numeric_limits<int32_t>::min()))},
        RoundTripCase{"just_above_int32", Value(int64_t(std::numeric_limits<int32_t>::max()) + 1)},
        RoundTripCase{"int64_min", Value(std::numeric_limits<int64_t>::min())},
        RoundTripCase{"int64_max", Value(std::numeric_limits<int64_t>::max())},
        RoundTripCase{"double", Value(5.0)}, RoundTripCase{"negative_fraction", Value(-0.125)},
        RoundTripCase{"infinity", Value(std::numeric_limits<double>::infinity())},
        RoundTripCase{"nan", Value(std::nan(""))}, RoundTripCase{"empty_string", Value("")},
        RoundTripCase{"unicode_string", Value(QStringLiteral("Zoë – 写真 📷"))},
        RoundTripCase{"bytes", Value(QByteArray("\x00\x01\xff", 3))}, RoundTripCase{"empty_bytes", Value(QByteArray())},
        RoundTripCase{"uint8_list", Value(std::vector<uint8_t>{0, 7, 255})},
        RoundTripCase{"int32_list", Value(std::vector<int32_t>{-1, 0, std::numeric_limits<int32_t>::max()})},
        RoundTripCase{"int64_list", Value(std::vector<int64_t>{std::numeric_limits<int64_t>::min(), 3})},
        RoundTripCase{"float32_list", Value(std::vector<float>{1.5f, -2.25f})},
        RoundTripCase{"float64_list", Value(std::vector<double>{0.1, 1e300})},
        RoundTripCase{"empty_typed_list", Value(std::vector<double>{})},
        RoundTripCase{"list", Value(ValueList{1, 2.0, "three", nullptr, true, QByteArray("4")})},
        RoundTripCase{"nested_map", nestedMap()},
        RoundTripCase{"extension", Value::extension(130, {Value(1700000000), Value(123456789)})},
        RoundTripCase{"nested_extension",
                      Value(ValueMap{{Value("at"), Value::extension(255, {Value::extension(128, {})})}})}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(StandardCodec, IntegersAndDoublesStayApart)
{
    // If these two were equal, the equality checks of the round trips could not tell an integer
    // from a whole double, so the kinds are also asserted directly below.
    EXPECT_NE(Value(5), Value(5.0));
    const Value integer = roundTrip(Value(5));
    const Value real = roundTrip(Value(5.0));
    ASSERT_TRUE(integer.isInt());
    ASSERT_TRUE(real.isDouble());
    EXPECT_EQ(integer.toInt(), 5);
    EXPECT_EQ(real.toDouble(), 5.0);

    // Each list element carries its own type byte, so neighbours with the same number must still
    // keep their kinds.
    const Value list = roundTrip(Value(ValueList{5, 5.0}));
    EXPECT_TRUE(list.toList()[0].isInt());
    EXPECT_TRUE(list.toList()[1].isDouble());
}

TEST(StandardCodec, KeepsKeyOrderInNestedMaps)
{
    const Value decoded = roundTrip(nestedMap());
    const ValueMap& map = decoded.toMap();
    ASSERT_EQ(map.size(), 4u);
    EXPECT_EQ(map[0].first, Value("zeta"));
    EXPECT_EQ(map[1].first, Value("alpha"));
    EXPECT_EQ(map[2].first, Value(7));
    EXPECT_EQ(map[3].first, Value("mid"));
    const ValueMap& inner = map[1].second.toMap();
    EXPECT_EQ(inner[0].first, Value("y"));
    EXPECT_EQ(inner[1].first, Value("b"));
    // Text in brackets on a Value looks an entry up by key, whereas the ValueMap above is indexed
    // by position. For an absent key, find gives null.
    EXPECT_EQ(decoded["alpha"]["y"], Value(2.5));
    EXPECT_EQ(decoded.find("missing"), nullptr);
}

TEST(StandardCodec, WritesTheWireForm)
{
    const StandardCodec& codec = StandardCodec::instance();
    struct Case {
        Value value;
        QByteArray expected;
    };
    // The expected bytes are literals, so a mistake that encode and decode share, which a round
    // trip cannot show, fails here. Numbers are little-endian: 1 << 32 is type 4, four zero bytes,
    // a 1 and three zeros. Padding depends on the offset: in the list case the double's type byte
    // is at offset 7, so its number starts at 8 with no padding, while the int32 list needs two
    // zero bytes to get from offset 2 to 4.
    const Case cases[] = {
        {Value(), bytes({0})},
        {Value(true), bytes({1})},
        {Value(5), bytes({3, 5, 0, 0, 0})},
        {Value(int64_t(1) << 32), bytes({4, 0, 0, 0, 0, 1, 0, 0, 0})},
        // A double is aligned to 8 bytes from the start of the message.
        {Value(1.0), bytes({6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f})},
        {Value(ValueList{1, 1.0}),
         bytes({12, 2, 3, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f})},
        {Value("hé"), bytes({7, 3, 'h', 0xc3, 0xa9})},
        {Value(std::vector<int32_t>{1}), bytes({9, 1, 0, 0, 1, 0, 0, 0})},
        {Value(ValueMap{{Value("a"), Value()}}), bytes({13, 1, 7, 1, 'a', 0})},
        {Value::extension(140, {Value(false)}), bytes({140, 1, 2})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codec.encode(c.value).toHex().toStdString(), c.expected.toHex().toStdString()) << c.value.debugString().toStdString();
}

TEST(StandardCodec, UsesTheCompactSizeForms)
{
    const StandardCodec& codec = StandardCodec::instance();
    struct Case {
        int length;
        QByteArray prefix;
    };
    // Sizes below 254 take one byte; 254 announces a 16-bit size and 255 a 32-bit one. A size of
    // 254 cannot stand alone because that byte is the marker, so it is written as 254, 254, 0. The
    // cases lie on both sides of each change of form.
    const Case cases[] = {
        {253, bytes({7, 253})},
        {254, bytes({7, 254, 254, 0})},
        {65535, bytes({7, 254, 0xff, 0xff})},
        {65536, bytes({7, 255, 0, 0, 1, 0})},
    };
    for (const Case& c : cases) {
        const Value text(QString(c.length, QLatin1Char('x')));
        const QByteArray encoded = codec.encode(text);
        EXPECT_TRUE(encoded.startsWith(c.prefix)) << c.length;
        // The text is ASCII, so its byte count equals its length: 253 characters give 2 + 253 =
        // 255 bytes.
        EXPECT_EQ(encoded.size(), c.prefix.size() + c.length);
        EXPECT_EQ(codec.decode(encoded), text);
    }
}

TEST(StandardCodec, HandlesLargeValues)
{
    // Above 65535, so the lists and the map all need the 32-bit size form.
    constexpr int kCount = 70000;
    ValueList list;
    std::vector<int64_t> longs;
    std::vector<double> doubles;
    ValueMap map;
    for (int i = 0; i < kCount; ++i) {
        list.emplace_back(i % 2 ? Value(i) : Value(QString::number(i)));
        // The shift takes every number except the first beyond 32 bits: i = 1 gives 8589934592.
        longs.push_back(int64_t(i) << 33);
        doubles.push_back(i / 3.0);
        map.emplace_back(Value(QString::number(i)), Value(i));
    }
    QByteArray blob(100000, '\x5a');
    // U+263A takes three bytes in UTF-8, so the last string has 70000 characters but 210000 bytes,
    // and its size must count the bytes.
    const Value value(ValueList{Value(list), Value(longs), Value(doubles), Value(map), Value(blob),
                                Value(QString(kCount, QChar(0x263A)))});
    const Value decoded = roundTrip(value);
    EXPECT_EQ(decoded, value);
    EXPECT_EQ(decoded.toList()[3].toMap()[69999].first, Value("69999"));
}

// Text goes out as QString::toUtf8 writes it, lone surrogates included, with the size form its
// UTF-8 length needs.
TEST(StandardCodec, WritesTextAsItsUtf8)
{
    // The two halves of one surrogate pair. In the cases below each appears without its partner at
    // the start, the end or the middle, and high, high, low puts a lone half directly before a
    // complete pair.
    const QChar high(0xd83d);
    const QChar low(0xdcf7);
    const QString cases[] = {
        QString(),
        QStringLiteral("abc"),
        QStringLiteral("abcd"),
        QStringLiteral("abcdefghi"),
        QStringLiteral("abcdé fgh"),
        QStringLiteral("写真 📷 x"),
        QString(high) + QStringLiteral("abcdef"),
        QStringLiteral("abcdef") + high,
        QStringLiteral("ab") + low + QStringLiteral("cdef"),
        QString(high) + high + low,
        QString(84, QChar(0x5199)), // 252 bytes: still the one-byte size
        QString(85, QChar(0x5199)), // 255 bytes
        QString(21845, QChar(0x5199)), // 65535 bytes
        QString(21846, QChar(0x5199)), // 65538 bytes
        QString(300, QLatin1Char('x')) + QChar(0xe9),
    };
    for (const QString& text : cases) {
        const QByteArray utf8 = text.toUtf8();
        QByteArray expected(1, char(7));
        if (utf8.size() < 254) {
            expected.append(char(utf8.size()));
        } else if (utf8.size() <= 0xffff) {
            // The low byte goes first: the last case has 300 + 2 = 302 bytes, which gives 254, 46,
            // 1.
            expected.append(char(254)).append(char(utf8.size() & 0xff)).append(char(utf8.size() >> 8));
        } else {
            expected.append(char(255));
            // Four bytes, lowest first: 65538 gives 2, 0, 1, 0.
            for (int shift = 0; shift < 32; shift += 8)
                expected.append(char((utf8.size() >> shift) & 0xff));
        }
        expected.append(utf8);
        const QByteArray encoded = StandardCodec::instance().encode(Value(text));
        EXPECT_EQ(encoded.toHex().toStdString(), expected.toHex().toStdString()) << text.size();
        // Compared with the text read back from the UTF-8 and not with the original, because a
        // lone surrogate does not survive the conversion.
        EXPECT_EQ(StandardCodec::instance().decode(encoded), Value(QString::fromUtf8(utf8)));
    }
}

TEST(StandardCodec, KeepsRepeatedKeysApart)
{
    ValueList maps;
    for (int i = 0; i < 3; ++i) {
        // The same keys recur across six maps in changing order. "a" is a prefix of "ab", and the
        // text "ab" has the same content as the bytes "ab", so a reader that reused earlier keys
        // would have to match length and kind as well as content.
        maps.emplace_back(ValueMap{{Value("a"), Value(i)},
                                   {Value("ab"), Value(i + 10)},
                                   {Value(QStringLiteral("é")), Value("x")},
                                   {Value(QString(100, QLatin1Char('k'))), Value(i)},
                                   {Value(QByteArray("ab")), Value(true)}});
        maps.emplace_back(ValueMap{{Value("ab"), Value(i)}, {Value("b"), Value()}, {Value("a"), Value(1.5)}});
    }
    const Value value{maps};
    const Value decoded = roundTrip(value);
    EXPECT_EQ(decoded, value);
    // Items 4 and 5 both come from i = 2: the even one is the five-key map, whose last key is
    // bytes, and the odd one the three-key map.
    EXPECT_TRUE(decoded.toList()[4].toMap()[4].first.isBytes());
    EXPECT_EQ(decoded.toList()[5]["a"], Value(1.5));
}

class RejectingCodec : public StandardCodec {
protected:
    // Narrows the extension types that can be read to 150 alone.
    bool isKnownExtension(uint8_t type) const override { return type == 150; }
};

TEST(StandardCodec, ExtensionTypesGoThroughTheHook)
{
    const RejectingCodec codec;
    const Value known = Value::extension(150, {Value("x")});
    EXPECT_EQ(codec.decode(codec.encode(known)), known);
    EXPECT_THROW(codec.decode(codec.encode(Value::extension(151, {}))), CodecError);
    // 128 and 255 pass in the round trips, so 127 is the first value below the extension range,
    // and encode itself refuses it.
    EXPECT_THROW(StandardCodec::instance().encode(Value::extension(127, {})), CodecError);
    EXPECT_TRUE(skipsWhole(codec.encode(known), codec));
    // The argument is encoded before skipsWhole enters its try block, so an error from encode
    // would escape. This shows that type 151 can be written and is refused only on reading.
    EXPECT_FALSE(skipsWhole(codec.encode(Value::extension(151, {})), codec));
}

TEST(StandardCodec, RejectsMalformedInput)
{
    QByteArray deep;
    // Each pair opens a list of one element, giving 100000 nested lists around a null. Nothing but
    // the depth is wrong, so the refusal has to come from a nesting limit, and before the stack
    // runs out.
    for (int i = 0; i < 100000; ++i)
        deep.append(bytes({12, 1}));
    deep.append(char(0));

    struct Case {
        const char* name;
        QByteArray input;
    };
    // The huge sizes claim far more elements than the bytes that follow can hold, so a reader that
    // reserved memory for the claimed count could fail with something other than CodecError. The
    // typed list of type 9 claims three int32 values, 12 bytes, and has four. Among the UTF-8
    // cases, ED A0 80 is the surrogate U+D800, C0 80 spells zero in two bytes, and F4 90 80 80 is
    // U+110000, one past the last code point.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"unknown type", bytes({5})},
        {"unknown low type", bytes({15})},
        {"truncated int32", bytes({3, 1, 2})},
        {"truncated int64", bytes({4, 1, 2, 3, 4, 5, 6, 7})},
        {"double without padding", bytes({6, 0, 0, 0, 0, 0, 0, 0})},
        {"truncated string", bytes({7, 5, 'a'})},
        {"truncated size", bytes({7, 254, 1})},
        {"invalid utf8", bytes({7, 2, 0xc3, 0x28})},
        {"utf8 surrogate", bytes({7, 3, 0xed, 0xa0, 0x80})},
        {"overlong utf8", bytes({7, 2, 0xc0, 0x80})},
        {"utf8 beyond unicode", bytes({7, 4, 0xf4, 0x90, 0x80, 0x80})},
        {"invalid utf8 map key", bytes({13, 1, 7, 2, 0xc3, 0x28, 0})},
        {"truncated map key", bytes({13, 1, 7, 5, 'a'})},
        {"huge list size", bytes({12, 255, 0xff, 0xff, 0xff, 0x7f})},
        {"huge map size", bytes({13, 255, 0xff, 0xff, 0xff, 0xff, 0})},
        {"huge typed list", bytes({10, 255, 0xff, 0xff, 0xff, 0xff, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8})},
        {"typed list longer than message", bytes({9, 3, 0, 0, 1, 0, 0, 0})},
        {"map without value", bytes({13, 1, 0})},
        {"trailing bytes", bytes({0, 0})},
        {"extension without fields", bytes({200})},
        {"too deep", deep},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(StandardCodec::instance().decode(c.input), CodecError) << c.name;
        // Stepping over a string must check its UTF-8 too, although no text is built.
        EXPECT_FALSE(skipsWhole(c.input)) << c.name;
    }
}

// Damaged input never crashes, and stepping over it refuses exactly what decoding refuses.
TEST(StandardCodec, NeverCrashesOnDamagedInput)
{
    const StandardCodec& codec = StandardCodec::instance();
    const QByteArray valid = codec.encode(Value(ValueList{nestedMap(), Value(std::vector<double>{1, 2, 3}),
                                                          Value::extension(129, {Value(1.5)}), Value("text"),
                                                          Value(QStringLiteral("Zoë 写真 📷"))}));
    // The full length is left out because it is the valid message; the empty prefix is included.
    for (qsizetype length = 0; length < valid.size(); ++length)
        EXPECT_THROW(codec.decode(valid.left(length)), CodecError) << "prefix " << length;

    // The fixed seed repeats the same inputs with the same standard library; another one may draw
    // other numbers from uniform_int_distribution.
    std::mt19937 random(20240607);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = valid;
        // Cycles through 1, 2, 3 and 4 replaced bytes. A replacement can equal the old byte or hit
        // the same place twice, so the message may stay valid. That is why the check below asks
        // for agreement and not for refusal.
        const int flips = 1 + round % 4;
        for (int i = 0; i < flips; ++i)
            damaged[random() % damaged.size()] = char(byte(random));
        // Between 0 and 63 random bytes, so the empty input can occur as well.
        QByteArray noise(qsizetype(random() % 64), '\0');
        for (auto& b : noise)
            b = char(byte(random));
        for (const QByteArray& input : {damaged, noise})
            EXPECT_EQ(skipsWhole(input), decodes(input)) << input.toHex().toStdString();
    }
}

} // namespace
} // namespace kv
