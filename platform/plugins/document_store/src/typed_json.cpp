/*
 * Converts documents between decoded Values, the binary codec form and a JSON text in which each
 * value is an object naming its kind, such as {"integerValue":"5"}. writeValue and writeWireValue
 * append that text from decoded or still encoded values; TypedJsonReader turns it back into
 * Values, and TypedJsonTranscoder turns it straight into codec output. FieldFinder and
 * FieldSplicer work on the text itself and step over stored values without decoding them. The
 * reading classes share JsonCursor, a position that moves forward through text it does not own, so
 * the text must outlive them and each object serves one call. Refused input goes through
 * throwInvalid and malformed text through corrupt; what was written to the output before that
 * stays there.
 */
#include "typed_json.h"

#include "store_error.h"
#include "wire_form.h"

#include "kavisto/channels/cloud_types.h"
#include "kavisto/channels/codec_reader.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kv::document_store {

namespace {

// ---- writing ----

constexpr int kMaxWriteDepth = 256;

void writeEscaped(std::string& out, char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
        out += "\\u00";
        out.push_back(kHex[(c >> 4) & 15]);
        out.push_back(kHex[c & 15]);
    }
}

// Takes text that is already UTF-8. writeQString must escape the same characters in the same way,
// so that a string gives the same text whether it arrives encoded or decoded.
void writeString(std::string& out, std::string_view s)
{
    out.push_back('"');
    for (const char c : s) {
        // The cast matters where char is signed: the bytes of multi-byte UTF-8 characters are
        // negative there and would pass for control characters. With it they are copied unchanged.
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            writeEscaped(out, c);
        else
            out.push_back(c);
    }
    out.push_back('"');
}

// UTF-16 straight to escaped UTF-8; a lone surrogate becomes U+FFFD. Characters gather in a
// small local buffer, so the text grows by runs rather than by single characters.
void writeQString(std::string& out, const QString& s)
{
    static constexpr char kHex[] = "0123456789abcdef";
    constexpr size_t kChunk = 256;
    constexpr size_t kMaxPerUnit = 6; // "\u001f"
    char chunk[kChunk];
    size_t used = 0;
    const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype n = s.size();
    out.push_back('"');
    for (qsizetype i = 0; i < n; ++i) {
        // Flushes once more than 250 bytes are used, so at least 6 are free. That is the most one
        // pass of the loop adds, which is why the stores below need no check of their own.
        if (used > kChunk - kMaxPerUnit) {
            out.append(chunk, used);
            used = 0;
        }
        uint32_t c = p[i];
        if (c < 0x80) {
            if (c >= 0x20 && c != '"' && c != '\\') {
                chunk[used++] = char(c);
                continue;
            }
            chunk[used++] = '\\';
            switch (c) {
            case '"': chunk[used++] = '"'; break;
            case '\\': chunk[used++] = '\\'; break;
            case '\n': chunk[used++] = 'n'; break;
            case '\r': chunk[used++] = 'r'; break;
            case '\t': chunk[used++] = 't'; break;
            default:
                chunk[used++] = 'u';
                chunk[used++] = '0';
                chunk[used++] = '0';
                chunk[used++] = kHex[(c >> 4) & 15];
                chunk[used++] = kHex[c & 15];
            }
            continue;
        }
        // Two units form one character: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. Testing i + 1 first keeps a high unit at the very end from looking past the
        // text.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            // A surrogate on its own has no valid UTF-8 form, so writing its bits as they are
            // would make the stored text invalid.
            c = 0xFFFD;
        }
        // The size of the code point picks the length: U+00E9 becomes the two bytes C3 A9, U+1F600
        // the four bytes F0 9F 98 80.
        if (c < 0x800) {
            chunk[used++] = char(0xC0 | (c >> 6));
            chunk[used++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            chunk[used++] = char(0xE0 | (c >> 12));
            chunk[used++] = char(0x80 | ((c >> 6) & 0x3F));
            chunk[used++] = char(0x80 | (c & 0x3F));
        } else {
            chunk[used++] = char(0xF0 | (c >> 18));
            chunk[used++] = char(0x80 | ((c >> 12) & 0x3F));
            chunk[used++] = char(0x80 | ((c >> 6) & 0x3F));
            chunk[used++] = char(0x80 | (c & 0x3F));
        }
    }
    out.append(chunk, used);
    out.push_back('"');
}

// Shortest text that reads back as the same real, always with a point or an exponent.
void writeDouble(std::string& out, double d)
{
    char buffer[32];
    // The shortest round-trip form of a double has at most 24 characters, so it fits the buffer
    // and the error code needs no look.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    const std::string_view text(buffer, size_t(result.ptr - buffer));
    out += text;
    // 1 becomes 1.0 and -0 becomes -0.0, while 0.5 and 1e+300 stay as they are. NaN and the
    // infinities must not come here, since their names are not JSON numbers; writeDoubleValue
    // handles them first.
    if (text.find_first_of(".e") == std::string_view::npos)
        out += ".0";
}

// Declared ahead because the writers call each other: writeFields needs writeValue for the entries
// of a map, and writeValue needs writeFields for a nested map.
void writeValue(std::string& out, const Value& value, const StoreTimestamp& serverTime, int depth);

// Bounds the recursion of the writers before the stack does. A list adds one level and a map two,
// one for its fields and one for their values, the same count the reading side keeps.
void checkWriteDepth(int depth)
{
    if (depth > kMaxWriteDepth)
        throwInvalid(QStringLiteral("Document data is nested too deeply"));
}

// One hasher for both uses of FieldNames: QStringView for names of decoded maps, std::string_view
// for names still in wire form.
struct NameHash {
    size_t operator()(QStringView name) const { return qHash(name); }
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};

// Repeated field names of one map, as views of the names: small maps scan, large ones keep a set,
// so wide maps stay linear and the many small ones allocate nothing.
template <class NameView>
class FieldNames {
public:
    // The count must be at least the number of names passed to repeated(): up to 16 go into the
    // fixed array, which has no bounds check, and from 17 on the set is used. Only views are kept,
    // so the names must stay in place meanwhile.
    explicit FieldNames(size_t count) : m_useSet(count > kScanned) {}
    bool repeated(NameView name)
    {
        // The insert reports false when the name was already in the set, so one lookup both tests
        // and records it.
        if (m_useSet)
            return !m_set.insert(name).second;
        const auto end = m_scanned.begin() + m_count;
        // Searches only the slots filled so far; the rest hold empty views that stand for no name.
        if (std::find(m_scanned.begin(), end, name) != end)
            return true;
        m_scanned[m_count++] = name;
        return false;
    }

private:
    static constexpr size_t kScanned = 16;
    bool m_useSet;
    std::array<NameView, kScanned> m_scanned{};
    size_t m_count = 0;
    std::unordered_set<NameView, NameHash> m_set;
};

[[noreturn]] void refuseFieldName()
{
    throwInvalid(QStringLiteral("Field names must be non-empty texts"));
}

[[noreturn]] void refuseRepeatedField(const QString& name)
{
    throwInvalid(QStringLiteral("Field \"%1\" is given twice").arg(name));
}

// Writes the bare fields object, without a mapValue wrapper: this is the form of a whole document,
// and the part writeValue puts between kMapStart and kMapEnd. A refused name throws after earlier
// fields were appended, so the caller must drop the output then.
void writeFields(std::string& out, const ValueMap& map, const StoreTimestamp& serverTime, int depth)
{
    checkWriteDepth(depth);
    FieldNames<QStringView> names(map.size());
    out.push_back('{');
    for (size_t i = 0; i < map.size(); ++i) {
        const Value& key = map[i].first;
        if (!key.isString() || key.toString().isEmpty())
            refuseFieldName();
        const QString& name = key.toString();
        // A JSON object with the same name twice has no clear meaning, so the whole write is
        // refused instead of one of the two values being picked.
        if (names.repeated(name))
            refuseRepeatedField(name);
        if (i > 0)
            out.push_back(',');
        writeQString(out, name);
        out.push_back(':');
        writeValue(out, map[i].second, serverTime, depth + 1);
    }
    out.push_back('}');
}

// The digits go in as text, so a reader that holds JSON numbers as doubles cannot round them:
// 9007199254740993 would otherwise come back as 9007199254740992.
void writeIntegerValue(std::string& out, int64_t value)
{
    out += R"({"integerValue":")";
    out += std::to_string(value);
    out += "\"}";
}

void writeDoubleValue(std::string& out, double d)
{
    out += R"({"doubleValue":)";
    // JSON has no number for these three, so they are written as the quoted words that
    // readDoublePayload looks for. The spelling must match on both sides.
    if (std::isnan(d))
        out += R"("NaN")";
    else if (std::isinf(d))
        out += d > 0 ? R"("Infinity")" : R"("-Infinity")";
    else
        writeDouble(out, d);
    out.push_back('}');
}

void writeBytesValue(std::string& out, QByteArrayView bytes)
{
    // The raw-data array borrows the bytes just long enough to encode them, which saves a copy of
    // a large value. Base64 output has nothing that needs escaping.
    const QByteArray b64 = QByteArray::fromRawData(bytes.data(), bytes.size()).toBase64();
    out += R"({"bytesValue":)";
    writeString(out, std::string_view(b64.constData(), size_t(b64.size())));
    out.push_back('}');
}

// Shared by writeValue and writeWireValue, so that both produce the same text for the same value.
constexpr std::string_view kNullValue = R"({"nullValue":null})";
constexpr std::string_view kTrueValue = R"({"booleanValue":true})";
constexpr std::string_view kFalseValue = R"({"booleanValue":false})";
// The opening already holds the list's bracket and kArrayEnd closes it. kMapStart differs: it
// stops before the fields object, which brings its own braces.
constexpr std::string_view kArrayStart = R"({"arrayValue":{"values":[)";
constexpr std::string_view kArrayEnd = "]}}";
constexpr std::string_view kMapStart = R"({"mapValue":{"fields":)";
constexpr std::string_view kMapEnd = "}}";

// A value in its wire form, written as writeValue writes the value it decodes to.
void writeWireValue(std::string& out, CodecReader& in, const StoreTimestamp& serverTime, int depth)
{
    checkWriteDepth(depth);
    // Reading the type byte moves the reader past it, so the default branch has to hand the type
    // on to readValueOfType.
    const uint8_t type = in.readByte();
    switch (type) {
    case codec_type::Null:
        out += kNullValue;
        return;
    case codec_type::True:
        out += kTrueValue;
        return;
    case codec_type::False:
        out += kFalseValue;
        return;
    case codec_type::Int32:
    case codec_type::Int64:
        writeIntegerValue(out, in.readInteger(type));
        return;
    case codec_type::Float64:
        writeDoubleValue(out, in.readFloat64());
        return;
    case codec_type::String:
        // Valid UTF-8 escapes as the text it decodes to.
        out += R"({"stringValue":)";
        writeString(out, in.readUtf8());
        out.push_back('}');
        return;
    case codec_type::Uint8List: {
        const std::string_view bytes = in.readBytes();
        writeBytesValue(out, QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        return;
    }
    case codec_type::List: {
        out += kArrayStart;
        // The count is read once, in the loop's first part, because it stands in the message just
        // before the items.
        for (size_t i = 0, count = in.readListCount(); i < count; ++i) {
            if (i > 0)
                out.push_back(',');
            writeWireValue(out, in, serverTime, depth + 1);
        }
        out += kArrayEnd;
        return;
    }
    case codec_type::Map: {
        out += kMapStart;
        // Stands for the check writeFields makes at depth + 1. With the values at depth + 2, a map
        // is refused at the same nesting in either form.
        checkWriteDepth(depth + 1);
        const size_t count = in.readMapCount();
        FieldNames<std::string_view> names(count);
        out.push_back('{');
        for (size_t i = 0; i < count; ++i) {
            // The wire allows other types as keys, so the type byte is checked before the name is
            // read as text.
            if (in.readByte() != codec_type::String)
                refuseFieldName();
            const std::string_view name = in.readUtf8();
            if (name.empty())
                refuseFieldName();
            if (names.repeated(name))
                refuseRepeatedField(QString::fromUtf8(name.data(), qsizetype(name.size())));
            if (i > 0)
                out.push_back(',');
            writeString(out, name);
            out.push_back(':');
            writeWireValue(out, in, serverTime, depth + 2);
        }
        out.push_back('}');
        out += kMapEnd;
        return;
    }
    default:
        // Timestamps, sentinels and what the store cannot keep: small, so decoded.
        writeValue(out, in.readValueOfType(type), serverTime, depth);
    }
}

// Tests the plain kinds first and the special ones after them. The depth passed in is that of this
// value: 1 for a document's own field, 0 for a value encoded on its own.
void writeValue(std::string& out, const Value& value, const StoreTimestamp& serverTime, int depth)
{
    checkWriteDepth(depth);
    if (value.isNull()) {
        out += kNullValue;
    } else if (value.isBool()) {
        out += value.toBool() ? kTrueValue : kFalseValue;
    } else if (value.isInt()) {
        writeIntegerValue(out, value.toInt());
    } else if (value.isDouble()) {
        writeDoubleValue(out, value.toDouble());
    } else if (value.isString()) {
        out += R"({"stringValue":)";
        writeQString(out, value.toString());
        out.push_back('}');
    } else if (value.isBytes()) {
        writeBytesValue(out, value.toBytes());
    } else if (value.isList()) {
        out += kArrayStart;
        bool first = true;
        for (const Value& item : value.toList()) {
            if (!first)
                out.push_back(',');
            first = false;
            writeValue(out, item, serverTime, depth + 1);
        }
        out += kArrayEnd;
    } else if (value.isMap()) {
        out += kMapStart;
        writeFields(out, value.toMap(), serverTime, depth + 1);
        out += kMapEnd;
    } else if (const auto wire = wireFormOf(value)) {
        // The value is still encoded inside a larger message, so a reader is set at its position
        // and the text is written from there. The depth carries over, so changing form does not
        // reset the nesting limit.
        CodecReader in(storeCodec(), wire->message, wire->position);
        writeWireValue(out, in, serverTime, depth);
    } else if (cloud_wire::isExtension(value, cloud_wire::kServerTimestamp)) {
        // The time comes from the caller, so all such sentinels in one write get the same
        // timestamp.
        out += R"({"timestampValue":")" + serverTime.toText() + "\"}";
    } else if (auto ts = StoreTimestamp::fromValue(value)) {
        // A time outside the allowed span does not fall through to the branches below: fromValue
        // throws for it.
        out += R"({"timestampValue":")" + ts->toText() + "\"}";
    } else if (cloud_wire::isExtension(value, cloud_wire::kDeleteField)) {
        // Has a message of its own, since the sentinel is valid elsewhere. Reaching this point
        // means it sits where a stored value is needed.
        throwInvalid(QStringLiteral("The field-delete sentinel can only be used with update and with set with "
                                    "merge, for a field of the document"));
    } else {
        throwInvalid(QStringLiteral("Unsupported value in document data: %1").arg(value.debugString()));
    }
}

// ---- reading ----

[[noreturn]] void corrupt(const char* what)
{
    // The data-loss code sets bad stored text apart from a bad request, which throwInvalid
    // reports. decodeValueText and fieldEquals catch the StoreError and turn it into an ordinary
    // answer.
    throw StoreError(error_code::dataLoss,
                     QStringLiteral("Stored document is not valid typed JSON: %1").arg(QLatin1String(what)));
}

// Must not be lower than kMaxWriteDepth, or a document could be stored and then fail to read. A
// document's fields are depth 0, a field's value 1, the fields of a map in it 2 and their values
// 3.
constexpr int kMaxDepth = 256;
// Each typed level is up to three levels of plain JSON: the typed value, its payload, its
// fields or values.
constexpr int kMaxPlainDepth = 3 * (kMaxDepth + 1);

// Reading JSON tokens from text; throws StoreError("data-loss") on malformed input.
class JsonCursor {
public:
    explicit JsonCursor(std::string_view text)
        : m_p(text.data())
        , m_end(text.data() + text.size())
    {
    }

protected:
    void expectEnd()
    {
        skipSpace();
        if (m_p != m_end)
            corrupt("trailing data");
    }

    void skipSpace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    void expect(char c)
    {
        skipSpace();
        if (m_p == m_end || *m_p != c)
            corrupt("unexpected character");
        ++m_p;
    }

    // Skips the space even when the character does not match, so after a false answer the position
    // is at the next token.
    bool consume(char c)
    {
        skipSpace();
        if (m_p != m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }

    // Compares only the word itself. Anything stuck to its end, as in truex, is left for the
    // caller's next expect to refuse.
    bool consumeWord(std::string_view word)
    {
        skipSpace();
        if (size_t(m_end - m_p) >= word.size() && std::string_view(m_p, word.size()) == word) {
            m_p += word.size();
            return true;
        }
        return false;
    }

    static void appendUtf8(std::string& out, uint32_t cp)
    {
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }

    // Reads exactly four digits in either case. Checking the length once up front lets the loop
    // run without looking for the end.
    uint32_t readHex4()
    {
        if (m_end - m_p < 4)
            corrupt("escape");
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i, ++m_p) {
            const char c = *m_p;
            v <<= 4;
            if (c >= '0' && c <= '9') v |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') v |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= uint32_t(c - 'A' + 10);
            else corrupt("escape");
        }
        return v;
    }

    // The text of a JSON string: a view into the input when it has no escapes.
    std::string_view readString()
    {
        expect('"');
        const char* start = m_p;
        while (m_p != m_end && *m_p != '"' && *m_p != '\\')
            ++m_p;
        if (m_p == m_end)
            corrupt("unterminated text");
        // The length is taken before the increment, so the view leaves out the closing quote while
        // the position moves past it.
        if (*m_p == '"')
            return std::string_view(start, size_t(m_p++ - start));
        // The first backslash ends the free ride: the text so far is copied and the rest is
        // decoded into m_scratch. The next escaped string overwrites it, so callers must use or
        // copy the view before reading on.
        m_scratch.assign(start, size_t(m_p - start));
        while (true) {
            if (m_p == m_end)
                corrupt("unterminated text");
            const char c = *m_p++;
            if (c == '"')
                return m_scratch;
            if (c != '\\') {
                m_scratch.push_back(c);
                continue;
            }
            if (m_p == m_end)
                corrupt("escape");
            switch (*m_p++) {
            case '"': m_scratch.push_back('"'); break;
            case '\\': m_scratch.push_back('\\'); break;
            case '/': m_scratch.push_back('/'); break;
            case 'b': m_scratch.push_back('\b'); break;
            case 'f': m_scratch.push_back('\f'); break;
            case 'n': m_scratch.push_back('\n'); break;
            case 'r': m_scratch.push_back('\r'); break;
            case 't': m_scratch.push_back('\t'); break;
            case 'u': {
                uint32_t cp = readHex4();
                if (cp >= 0xD800 && cp < 0xDC00 && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                    m_p += 2;
                    const uint32_t low = readHex4();
                    cp = (low >= 0xDC00 && low < 0xE000) ? 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
                } else if (cp >= 0xD800 && cp < 0xE000) {
                    cp = 0xFFFD;
                }
                appendUtf8(m_scratch, cp);
                break;
            }
            default:
                corrupt("escape");
            }
        }
    }

    enum class Kind { string, integer, real, boolean, null, map, array, timestamp, bytes };

    // The kind named by the key of a typed value, e.g. "stringValue".
    Kind readKind()
    {
        // These spellings must match the ones the writers above use. The comparison is exact, and
        // a name outside the table counts as corrupt text.
        static constexpr std::pair<std::string_view, Kind> kKinds[] = {
            {"stringValue", Kind::string},   {"integerValue", Kind::integer}, {"doubleValue", Kind::real},
            {"booleanValue", Kind::boolean}, {"nullValue", Kind::null},       {"mapValue", Kind::map},
            {"arrayValue", Kind::array},     {"timestampValue", Kind::timestamp}, {"bytesValue", Kind::bytes},
        };
        const std::string_view name = readString();
        for (const auto& [known, kind] : kKinds) {
            if (name == known)
                return kind;
        }
        corrupt("unknown value kind");
    }

    // The payloads of the typed values that hold one value.
    int64_t readIntegerPayload()
    {
        skipSpace();
        int64_t n = 0;
        std::string_view digits;
        // The writers quote the digits, but a bare number is read too.
        if (m_p != m_end && *m_p == '"') {
            digits = readString();
        } else {
            const char* start = m_p;
            while (m_p != m_end && (*m_p == '-' || (*m_p >= '0' && *m_p <= '9')))
                ++m_p;
            digits = std::string_view(start, size_t(m_p - start));
        }
        // The whole text must be used up: the scan above lets 1-2 through, but the conversion
        // stops at the second sign and the value is refused. Numbers beyond 64 bits, such as
        // 9223372036854775808, fail as well.
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
            corrupt("integerValue");
        return n;
    }

    double readDoublePayload()
    {
        skipSpace();
        if (m_p != m_end && *m_p == '"') {
            const std::string_view text = readString();
            if (text == "NaN")
                return std::nan("");
            if (text == "Infinity")
                return HUGE_VAL;
            if (text == "-Infinity")
                return -HUGE_VAL;
            corrupt("doubleValue");
        }
        if (m_p == m_end || !(*m_p == '-' || (*m_p >= '0' && *m_p <= '9')))
            corrupt("number");
        double d = 0;
        // Converts straight from the input and stops at the first character that is not part of
        // the number, which the caller then expects to be the closing brace. A value out of range,
        // such as 1e999, is an error and not an infinity.
        const auto [end, error] = std::from_chars(m_p, m_end, d);
        if (error != std::errc())
            corrupt("number");
        m_p = end;
        return d;
    }

    bool readBooleanPayload()
    {
        if (consumeWord("true"))
            return true;
        if (consumeWord("false"))
            return false;
        corrupt("booleanValue");
    }

    void readNullPayload()
    {
        if (!consumeWord("null"))
            corrupt("nullValue");
    }

    StoreTimestamp readTimestampPayload()
    {
        // parse gives nothing both for text of the wrong form and for a time outside the span, so
        // either one makes the document corrupt.
        const auto ts = StoreTimestamp::parse(readString());
        if (!ts)
            corrupt("timestampValue");
        return *ts;
    }

    QByteArray readBytesPayload()
    {
        const std::string_view text = readString();
        return QByteArray::fromBase64(QByteArray(text.data(), qsizetype(text.size())));
    }

    void skipString()
    {
        expect('"');
        while (m_p != m_end) {
            const char c = *m_p++;
            if (c == '"')
                return;
            if (c == '\\') {
                if (m_p == m_end)
                    break;
                ++m_p;
            }
        }
        corrupt("unterminated text");
    }

    // Knows only plain JSON, not the typed form, so its depth counts every object and array and
    // has the wider limit of 3 * 257 = 771. It stops right after the value, which lets callers cut
    // out its exact text.
    void skipValue(int depth)
    {
        if (depth > kMaxPlainDepth)
            corrupt("nested too deeply");
        skipSpace();
        if (m_p == m_end)
            corrupt("missing value");
        const char open = *m_p;
        if (open == '"') {
            skipString();
            return;
        }
        if (open == '{' || open == '[') {
            ++m_p;
            const char close = open == '{' ? '}' : ']';
            if (consume(close))
                return;
            do {
                if (open == '{') {
                    skipString();
                    expect(':');
                }
                skipValue(depth + 1);
            } while (consume(','));
            expect(close);
            return;
        }
        // A number, true, false or null.
        const char* start = m_p;
        // Stops at a delimiter or white space and does not interpret what it passed; turning the
        // token into a value is left to the payload readers.
        while (m_p != m_end && *m_p != ',' && *m_p != '}' && *m_p != ']' && *m_p != ' ' && *m_p != '\n'
               && *m_p != '\r' && *m_p != '\t')
            ++m_p;
        if (m_p == start)
            corrupt("unexpected character");
    }

    // From a map's or an array's payload, {"fields": {...}} or {"values": [...]}, to the start of
    // its object or list; false for an empty payload.
    bool enterPayload(std::string_view key, const char* kind)
    {
        // On true the payload's own closing brace is still to come and the caller must expect it
        // after the contents. On false the payload {} is already used up.
        expect('{');
        if (consume('}'))
            return false;
        if (readString() != key)
            corrupt(kind);
        expect(':');
        skipSpace();
        return true;
    }
    bool enterMapPayload() { return enterPayload("fields", "mapValue"); }
    bool enterArrayPayload() { return enterPayload("values", "arrayValue"); }

    const char* m_p;
    const char* m_end;
    std::string m_scratch;
};

// A parser for exactly the typed JSON above (any whitespace, any escapes), building Values as
// it goes: one pass, no intermediate tree.
class TypedJsonReader : private JsonCursor {
public:
    using JsonCursor::JsonCursor;

    // The end check makes trailing text an error; without it a second document after the first
    // would go unnoticed.
    ValueMap readDocument()
    {
        ValueMap fields = readFields(0);
        expectEnd();
        return fields;
    }

    Value readValue()
    {
        Value value = readTyped(0);
        expectEnd();
        return value;
    }

private:
    static QString toQString(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

    // Field names repeat across the maps of a document; each distinct name is decoded once and
    // shared. Only names without escapes are kept: their views point into the input.
    Value readKey()
    {
        // Bounds the table for documents with very many different names. Names past the limit are
        // still read, just decoded anew each time.
        constexpr size_t kMaxSharedKeys = 1024;
        skipSpace();
        const char* start = m_p;
        const std::string_view text = readString();
        // The space was skipped first so that start is the opening quote. A view beginning right
        // after it lies in the input; any other lies in m_scratch, which changes with the next
        // escaped string and so must not become a key of m_keys.
        const bool inInput = text.data() == start + 1;
        if (inInput) {
            if (const auto known = m_keys.find(text); known != m_keys.end())
                return Value(known->second);
        }
        QString key = toQString(text);
        if (inInput && m_keys.size() < kMaxSharedKeys)
            m_keys.emplace(text, key);
        return Value(std::move(key));
    }

    // Lists reused by every map and array at one depth while they are read; a deque, so growing
    // deeper keeps the lists of the outer levels in place.
    ValueMap& scratchMap(int depth)
    {
        // Grows only at the end, which leaves references to existing elements of a deque valid. A
        // vector would move its elements and break the references that outer levels still hold.
        if (m_scratchMaps.size() <= size_t(depth))
            m_scratchMaps.resize(size_t(depth) + 1);
        return m_scratchMaps[size_t(depth)];
    }
    ValueList& scratchList(int depth)
    {
        if (m_scratchLists.size() <= size_t(depth))
            m_scratchLists.resize(size_t(depth) + 1);
        return m_scratchLists[size_t(depth)];
    }

    ValueMap readFields(int depth)
    {
        if (depth > kMaxDepth)
            corrupt("nested too deeply");
        ValueMap map;
        expect('{');
        if (consume('}'))
            return map;
        // Entries gather in this depth's scratch list, then move into a map of the exact size.
        ValueMap& entries = scratchMap(depth);
        // This call owns only the entries from here on. Nested maps are read at greater depths and
        // so use other lists, never this one.
        const size_t first = entries.size();
        do {
            Value key = readKey();
            expect(':');
            // The argument is read in full before the entry is added, so the list sees the nested
            // value only once it is complete.
            entries.emplace_back(std::move(key), readTyped(depth + 1));
        } while (consume(','));
        expect('}');
        // By now the count is known, so the map that is kept gets its room at once and does not
        // grow entry by entry.
        map.reserve(entries.size() - first);
        std::move(entries.begin() + qsizetype(first), entries.end(), std::back_inserter(map));
        // Drops the moved-from entries so that the next map at this depth starts from the same
        // point. After an exception this does not run, but then the reader is not used again.
        entries.resize(first);
        return map;
    }

    Value readTyped(int depth)
    {
        if (depth > kMaxDepth)
            corrupt("nested too deeply");
        expect('{');
        const Kind kind = readKind();
        expect(':');
        Value value = readPayload(kind, depth);
        expect('}');
        return value;
    }

    Value readPayload(Kind kind, int depth)
    {
        switch (kind) {
        case Kind::string:
            return Value(toQString(readString()));
        case Kind::integer:
            return Value(readIntegerPayload());
        case Kind::real:
            return Value(readDoublePayload());
        case Kind::boolean:
            return Value(readBooleanPayload());
        case Kind::null:
            readNullPayload();
            return Value();
        case Kind::map: {
            ValueMap fields;
            // Both {} and {"fields":{}} give an empty map; only the second still has a closing
            // brace to read here.
            if (enterMapPayload()) {
                fields = readFields(depth + 1);
                expect('}');
            }
            return Value(std::move(fields));
        }
        case Kind::array: {
            ValueList values;
            if (enterArrayPayload()) {
                expect('[');
                if (!consume(']')) {
                    // Same scheme as in readFields: gather in the list of this depth, then move
                    // into one of the exact size. Nested arrays sit at greater depths and have
                    // their own lists.
                    ValueList& items = scratchList(depth);
                    const size_t first = items.size();
                    do {
                        items.push_back(readTyped(depth + 1));
                    } while (consume(','));
                    expect(']');
                    values.reserve(items.size() - first);
                    std::move(items.begin() + qsizetype(first), items.end(), std::back_inserter(values));
                    items.resize(first);
                }
                expect('}');
            }
            return Value(std::move(values));
        }
        case Kind::timestamp:
            return readTimestampPayload().toValue();
        case Kind::bytes:
            return Value(readBytesPayload());
        }
        corrupt("unknown value kind");
    }

    // Keys are views into the input text, another reason why it must outlive the reader.
    std::unordered_map<std::string_view, QString> m_keys;
    std::deque<ValueMap> m_scratchMaps;
    std::deque<ValueList> m_scratchLists;
};

// Writes typed JSON to the codec as it reads it, in the form TypedJsonReader's values would be
// written. The wire puts each map's and list's entry count before the entries, so a first pass
// over the text counts the entries of every object and array it opens.
class TypedJsonTranscoder : private JsonCursor {
public:
    // Counting happens here, over the whole text, before anything goes to the output. The writing
    // pass can still fail later, and the output may then hold part of a document.
    TypedJsonTranscoder(std::string_view text, CodecWriter& out) : JsonCursor(text), m_begin(text.data()), m_out(out)
    {
        // Offsets and counts are kept in 32 bits; a longer text would make them wrap and match the
        // wrong object.
        if (text.size() > std::numeric_limits<uint32_t>::max())
            corrupt("document too large");
        countEntries();
    }

    void writeDocument()
    {
        writeFields(0);
        expectEnd();
    }

    // The text is one typed value, as a field holds it.
    void writeValue()
    {
        // Starts at depth 1, the depth a field's value has in writeDocument, so the nesting limit
        // falls in the same place for a value taken out of its document.
        writeTyped(1);
        expectEnd();
    }

private:
    struct Opened {
        uint32_t offset;  // of its '{' or '['
        // Filled in at the closing bracket. An object that is never closed keeps 0, and the
        // writing pass then fails for want of that bracket.
        uint32_t entries;
    };

    // Counts the entries of what becomes a map or list on the wire: the document's object, each
    // map's "fields" object and every array. The typed wrappers around each value, most of the
    // objects of a document, are not kept, so a large tree's counts take a tenth of the memory.
    void countEntries()
    {
        // An index no object can have. Uncounted objects still go on the stack, so that their
        // commas and closing brackets are not credited to the object around them.
        constexpr size_t kUncounted = std::numeric_limits<size_t>::max();
        struct Open {
            size_t index;
            uint32_t commas = 0;
            bool empty = true;
        };
        std::vector<Open> open;
        std::string_view lastText;   // the text just read, while it may be a key
        bool afterText = false;      // the last token was a text
        bool afterFieldsKey = false; // the last tokens were the key "fields" and its colon
        for (const char* p = m_p; p != m_end; ++p) {
            const char c = *p;
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
                continue;
            // Anything but a closing bracket proves that the innermost object or array has
            // content, which tells {} with 0 entries from a single entry without commas. It has to
            // run before the switch, while the top of the stack is still the container around this
            // token.
            if (c != '}' && c != ']' && !open.empty())
                open.back().empty = false;
            // A key with escapes might spell "fields": its object is counted too, which costs
            // nothing but memory.
            const bool fieldsKey
                = c == ':' && afterText && (lastText == "fields" || lastText.find('\\') != std::string_view::npos);
            switch (c) {
            case ',':
                if (open.empty())
                    corrupt("unexpected character");
                ++open.back().commas;
                break;
            case '{':
            case '[':
                // Counts arrays, the outermost object and what follows the key "fields". A
                // document field that is itself named "fields" has its typed wrapper counted as
                // well; entriesHere steps over such extras.
                if (c == '[' || open.empty() || afterFieldsKey) {
                    m_opened.push_back({uint32_t(p - m_begin), 0});
                    open.push_back({m_opened.size() - 1});
                } else {
                    open.push_back({kUncounted});
                }
                break;
            case '}':
            case ']':
                if (open.empty())
                    corrupt("unexpected character");
                // Two commas mean three entries. Bracket kinds are not compared here, nor is the
                // grammar: the writing pass reads the same text strictly and refuses what does not
                // fit.
                if (open.back().index != kUncounted)
                    m_opened[open.back().index].entries = open.back().empty ? 0 : open.back().commas + 1;
                open.pop_back();
                break;
            case '"': {
                const char* closing = closingQuote(p);
                lastText = std::string_view(p + 1, size_t(closing - p - 1));
                p = closing;
                break;
            }
            default:
                break;
            }
            // These two are updated after the token is handled, so the next token sees what came
            // just before it. White space skips the update, so a space between key, colon and
            // brace does no harm.
            afterText = c == '"';
            afterFieldsKey = fieldsKey;
        }
    }

    // The quote that ends the text opened at `quote`; most of a document is text, so it is
    // searched for a quote at a time rather than read a character at a time.
    const char* closingQuote(const char* quote) const
    {
        const char* p = quote + 1;
        while (true) {
            p = static_cast<const char*>(std::memchr(p, '"', size_t(m_end - p)));
            if (!p)
                corrupt("unterminated text");
            // Counts the backslashes right before the quote, going back no further than the start
            // of the text. An even number are escaped backslashes and the quote is real; with an
            // odd number the last one escapes the quote and the search goes on.
            const char* escapes = p;
            while (escapes != quote + 1 && escapes[-1] == '\\')
                --escapes;
            if ((p - escapes) % 2 == 0)
                return p;
            ++p;
        }
    }

    // The entry count of the object or array that opens here.
    size_t entriesHere()
    {
        skipSpace();
        const uint32_t offset = uint32_t(m_p - m_begin);
        // Both passes move forward through the text, so the entries lie in order of offset and
        // m_next never has to go back. Skipped ones are objects that were counted but do not
        // become a map or list.
        while (m_next < m_opened.size() && m_opened[m_next].offset < offset)
            ++m_next;
        if (m_next == m_opened.size() || m_opened[m_next].offset != offset)
            corrupt("unexpected character");
        return m_opened[m_next].entries;
    }

    void writeFields(int depth)
    {
        if (depth > kMaxDepth)
            corrupt("nested too deeply");
        // The count must go out before the first entry and must equal the number of entries
        // written after it, or whoever decodes the output loses its place.
        m_out.beginMap(entriesHere());
        expect('{');
        if (consume('}'))
            return;
        do {
            m_out.writeString(readString());
            expect(':');
            writeTyped(depth + 1);
        } while (consume(','));
        expect('}');
    }

    // Mirrors readTyped and readPayload of TypedJsonReader: a kind or a depth rule changed in one
    // has to change in the other, or the two ways of reading a document part.
    void writeTyped(int depth)
    {
        if (depth > kMaxDepth)
            corrupt("nested too deeply");
        expect('{');
        const Kind kind = readKind();
        expect(':');
        switch (kind) {
        case Kind::string:
            m_out.writeString(readString());
            break;
        case Kind::integer:
            m_out.writeInt(readIntegerPayload());
            break;
        case Kind::real:
            m_out.writeDouble(readDoublePayload());
            break;
        case Kind::boolean:
            m_out.writeBool(readBooleanPayload());
            break;
        case Kind::null:
            readNullPayload();
            m_out.writeNull();
            break;
        case Kind::map:
            if (enterMapPayload()) {
                writeFields(depth + 1);
                expect('}');
            } else {
                m_out.beginMap(0);
            }
            break;
        case Kind::array:
            if (enterArrayPayload()) {
                // Called before the bracket is read, because entriesHere looks the count up by the
                // position of the bracket itself.
                m_out.beginList(entriesHere());
                expect('[');
                if (!consume(']')) {
                    do {
                        writeTyped(depth + 1);
                    } while (consume(','));
                    expect(']');
                }
                expect('}');
            } else {
                m_out.beginList(0);
            }
            break;
        case Kind::timestamp:
            m_out.writeValue(readTimestampPayload().toValue());
            break;
        case Kind::bytes: {
            const QByteArray bytes = readBytesPayload();
            m_out.writeBytes(std::string_view(bytes.constData(), size_t(bytes.size())));
            break;
        }
        }
        expect('}');
    }

    const char* const m_begin;
    CodecWriter& m_out;
    std::vector<Opened> m_opened;
    size_t m_next = 0;
};

// Finds the typed value at a field path, stepping over the values before it without building them.
class FieldFinder : private JsonCursor {
public:
    using JsonCursor::JsonCursor;

    // The text of the typed value at `path`, or nothing when a field on the way is missing.
    std::optional<std::string_view> find(const std::vector<std::string>& path)
    {
        // Level 0 looks in the document's own object; each further level first goes from the value
        // just found into its fields. For the path a, b in
        // {"a":{"mapValue":{"fields":{"b":{"integerValue":"1"}}}}} the result is
        // {"integerValue":"1"}.
        for (size_t level = 0; level < path.size(); ++level) {
            if (level > 0 && !enterMapFields())
                return std::nullopt;
            if (!findKey(path[level]))
                return std::nullopt;
        }
        skipSpace();
        const char* start = m_p;
        // Moves to the end of the value and so fixes the length of the view, which points into the
        // original text. What comes after the value is not read.
        skipValue(0);
        return std::string_view(start, size_t(m_p - start));
    }

private:
    // Past the name and colon of `name` in the object that starts here.
    bool findKey(const std::string& name)
    {
        expect('{');
        if (consume('}'))
            return false;
        do {
            // Stops at the first field of that name. The values of other fields are stepped over,
            // which also passes any equal names nested inside them.
            if (readString() == name) {
                expect(':');
                return true;
            }
            expect(':');
            skipValue(0);
        } while (consume(','));
        return false;
    }

    // From a typed map value to the start of its fields' object.
    bool enterMapFields()
    {
        expect('{');
        // Any other kind, say a text in the middle of the path, has no fields to go into and
        // counts as missing, not as corrupt.
        if (readString() != "mapValue")
            return false;
        expect(':');
        expect('{');
        if (consume('}') || readString() != "fields")
            return false;
        expect(':');
        return true;
    }
};

// Copies a document's fields, putting replacements in place of the stored values of their names
// and the rest after them. Stored values are stepped over, never built.
class FieldSplicer : private JsonCursor {
public:
    FieldSplicer(std::string_view stored, std::string& out)
        : JsonCursor(stored)
        , m_out(out)
    {
    }

    // With a and b stored and new values for b and c, the result has a as stored, b in its old
    // place with the new value, then c. The names in replacements are expected to differ, as the
    // lookup below finds only the first of equal ones.
    void write(const ValueMap& replacements, const StoreTimestamp& serverTime)
    {
        // Stored names are UTF-8, so the replacement names are converted once here and not again
        // for every stored field.
        std::vector<std::string> names;
        names.reserve(replacements.size());
        for (const auto& [key, value] : replacements)
            names.push_back(key.toString().toStdString());
        std::vector<bool> written(replacements.size(), false);
        m_out.push_back('{');
        bool first = true;
        expect('{');
        if (!consume('}')) {
            do {
                skipSpace();
                const char* fieldStart = m_p;
                const std::string_view name = readString();
                const auto found = std::find(names.begin(), names.end(), name);
                expect(':');
                skipSpace();
                const char* valueStart = m_p;
                skipValue(0);
                if (!first)
                    m_out.push_back(',');
                first = false;
                if (found == names.end()) {
                    // Copies name, colon and value exactly as stored, including their escapes and
                    // spacing, so untouched fields do not change by a single byte.
                    m_out.append(fieldStart, size_t(m_p - fieldStart));
                    // In a do loop this goes to the condition, so the comma after the field is
                    // still read.
                    continue;
                }
                const size_t index = size_t(found - names.begin());
                // A second stored field of a replaced name would receive the new value twice, so
                // the text is reported as corrupt.
                if (written[index])
                    corrupt("repeated field");
                m_out.append(fieldStart, size_t(valueStart - fieldStart));
                // Depth 1 is what writeFields gives a document's field values, so a merged value
                // has the same nesting limit as one written with a whole document.
                writeValue(m_out, replacements[index].second, serverTime, 1);
                written[index] = true;
            } while (consume(','));
            expect('}');
        }
        // The stored text must be sound to its end before fields are added after it.
        expectEnd();
        // Adds what had no stored field, in the order given. The first flag carries over from the
        // loop above, so the comma is right even when the stored object was empty.
        for (size_t i = 0; i < replacements.size(); ++i) {
            if (written[i])
                continue;
            if (!first)
                m_out.push_back(',');
            first = false;
            writeQString(m_out, replacements[i].first.toString());
            m_out.push_back(':');
            writeValue(m_out, replacements[i].second, serverTime, 1);
        }
        m_out.push_back('}');
    }

private:
    std::string& m_out;
};

} // namespace

// Replaces what the string held. If a field is refused, the string is left with part of the text
// and must not be stored.
void encodeFieldsText(std::string& out, const ValueMap& fields, const StoreTimestamp& serverTime)
{
    out.clear();
    writeFields(out, fields, serverTime, 0);
}

// For one value on its own, wrapper included; decodeValueText is the way back.
std::string encodeValueText(const Value& value, const StoreTimestamp& serverTime)
{
    std::string out;
    writeValue(out, value, serverTime, 0);
    return out;
}

// The stored text must not lie in the output string, which is cleared before the stored text is
// read. For 1000000 stored bytes the reserve comes to 1000000 + 125000 + 4096 = 1129096.
void spliceFieldsText(std::string& out, std::string_view stored, const ValueMap& replacements,
                      const StoreTimestamp& serverTime)
{
    out.clear();
    // Merges mostly add a little to what is stored (a synced batch adds a few nodes to a tree):
    // reserving the stored size alone made nearly every write of a large document outgrow its
    // buffer by a few bytes, and the string doubled it, copying the text and holding both.
    out.reserve(stored.size() + stored.size() / 8 + 4096);
    FieldSplicer(stored, out).write(replacements, serverTime);
}

ValueMap decodeFieldsText(std::string_view text)
{
    return TypedJsonReader(text).readDocument();
}

// For answers that go straight to the codec: no Values are built on the way, and the text is gone
// over twice, once to count and once to write.
void transcodeFieldsText(std::string_view text, CodecWriter& out)
{
    TypedJsonTranscoder(text, out).writeDocument();
}

// Sends only the named fields, in the order asked for. Names that are missing from the document or
// given twice are left out: asking for a, a, b when b is not stored gives a map with one entry.
void transcodeSomeFieldsText(std::string_view text, const std::vector<std::string>& names, CodecWriter& out)
{
    std::vector<std::pair<std::string_view, std::string_view>> kept;
    for (const std::string& name : names) {
        const bool seen = std::any_of(kept.cbegin(), kept.cend(), [&name](const auto& field) { return field.first == name; });
        if (seen)
            continue;
        // Each name searches the text from its start with a finder of its own, since a finder only
        // moves forward. The views kept here point into text and names, so both must stay alive
        // until the last field is written.
        if (const std::optional<std::string_view> value = FieldFinder(text).find({name}))
            kept.emplace_back(name, *value);
    }
    // All lookups come before this line because the map's entry count has to be exact and goes out
    // first.
    out.beginMap(kept.size());
    for (const auto& [name, value] : kept) {
        out.writeString(name);
        TypedJsonTranscoder(value, out).writeValue();
    }
}

// Corrupt text gives nothing instead of an exception, including anything left over after the
// value. Only StoreError is caught; running out of memory, for one, still reaches the caller.
std::optional<Value> decodeValueText(std::string_view text)
{
    try {
        return TypedJsonReader(text).readValue();
    } catch (const StoreError&) {
        return std::nullopt;
    }
}

bool fieldEquals(std::string_view text, const std::vector<std::string>& path, const Value& value)
{
    // With no names to follow, the finder would return the whole document, which is not a typed
    // value.
    if (path.empty())
        return false;
    try {
        const std::optional<std::string_view> stored = FieldFinder(text).find(path);
        if (!stored)
            return false;
        // Decodes just the one value that was found and compares it as a Value, so differences in
        // spacing or escapes of the stored text do not matter.
        const std::optional<Value> decoded = decodeValueText(*stored);
        return decoded && *decoded == value;
    } catch (const StoreError&) {
        // Corrupt text on the way to the field counts as not equal, the same as a missing field.
        return false;
    }
}

} // namespace kv::document_store
