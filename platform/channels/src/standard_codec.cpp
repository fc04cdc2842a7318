/*
 * Writes values into a byte buffer as a type byte plus payload, and reads them back. Writer and
 * reader mirror each other: sizes, padding and nesting limits must match on both sides, and
 * padding is counted from the start of the message. The writer borrows a buffer kept per thread
 * and hands out the finished message with take(). The reader moves one position forward through
 * the message and checks the remaining length before it reads or allocates, throwing CodecError on
 * malformed input.
 */
#include "kavisto/channels/standard_codec.h"

#include "kavisto/channels/codec_reader.h"
#include "kavisto/channels/codec_writer.h"
#include "kavisto/channels/kept_copies.h"
#include "kavisto/channels/kept_memory.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <limits>

namespace kv {

namespace {

namespace wire = codec_type;

// Type bytes below this belong to the codec itself; beginExtension refuses them.
constexpr uint8_t kFirstExtensionType = 128;
// Deeper nesting than this is refused rather than risking the stack.
constexpr int kMaxDepth = 256;

} // namespace

// --- writing ---

namespace {

constexpr qsizetype kFirstBufferSize = 256;

// UTF-16 to UTF-8 straight into the buffer; a lone surrogate becomes '?', as QString::toUtf8 does.
// `out` has room for 3 bytes per unit.
char* appendUtf8(char* out, const char16_t* p, const char16_t* end)
{
    // A unit below 0x800 gives at most two bytes, other single units three, and a surrogate pair
    // four for its two units, so three bytes per unit are enough.
    while (p != end) {
        // Four ASCII units at a time while they last.
        if (end - p >= 4) {
            uint64_t four;
            std::memcpy(&four, p, sizeof four);
            // Tests the four 16-bit lanes at once: a lane passes only if its unit is below 0x80.
            // The mask is the same in each lane, so byte order doesn't matter.
            if ((four & 0xff80ff80ff80ff80ULL) == 0) {
                out[0] = char(p[0]);
                out[1] = char(p[1]);
                out[2] = char(p[2]);
                out[3] = char(p[3]);
                out += 4;
                p += 4;
                continue;
            }
        }
        // For example 0xe9 takes the two-byte branch: 0xc0 | 3 gives 0xc3, and 0x80 | 0x29 gives
        // 0xa9.
        const char16_t c = *p++;
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xc0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3f));
        } else if (!QChar::isSurrogate(c)) {
            *out++ = char(0xe0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3f));
            *out++ = char(0x80 | (c & 0x3f));
        } else if (QChar::isHighSurrogate(c) && p != end && QChar::isLowSurrogate(*p)) {
            // Consumes the low half as well. The branch condition checked that it exists, so a
            // high surrogate at the very end becomes '?'.
            const char32_t u = QChar::surrogateToUcs4(c, *p++);
            *out++ = char(0xf0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3f));
            *out++ = char(0x80 | ((u >> 6) & 0x3f));
            *out++ = char(0x80 | (u & 0x3f));
        } else {
            *out++ = '?';
        }
    }
    return out;
}

bool isAscii(const char* p, size_t length)
{
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, p + i, sizeof eight);
        // A byte outside ASCII has its top bit set, so one test covers eight bytes; the loop below
        // takes the last zero to seven.
        if (eight & 0x8080808080808080ULL)
            return false;
    }
    for (; i < length; ++i) {
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    }
    return true;
}

// Plain, so it stays readable while the thread's other objects are destroyed.
thread_local bool t_scratchGone = false;

} // namespace

// Each thread writes its messages in one kept buffer, so a message grows into memory that is
// already there instead of fresh pages at every doubling.
struct CodecScratch {
    QByteArray bytes;
    // A message written in the kept buffer goes out as a copy, into the memory of the thread's
    // last one once its reader let go of it.
    KeptCopies messages;
    // Set while a writer has the buffer. A second writer on the same thread, such as one created
    // while a value is being written, then uses a buffer of its own.
    bool inUse = false;
    ~CodecScratch() { t_scratchGone = true; }
};

namespace {

// None once the thread's objects are going: a static's destructor may still send a last
// message (a subscription's cancel) while a process ends by exit().
CodecScratch* scratchBuffer()
{
    // The flag is tested first because touching the thread_local after its destruction would be
    // undefined.
    if (t_scratchGone)
        return nullptr;
    thread_local CodecScratch scratch;
    return &scratch;
}

} // namespace

CodecWriter::CodecWriter()
{
    CodecScratch* scratch = scratchBuffer();
    if (scratch && !scratch->inUse) {
        scratch->inUse = true;
        m_scratch = scratch;
        // The scratch is left with this writer's empty buffer until the destructor swaps the
        // memory back. The scratch belongs to the thread, so a writer must be destroyed on the
        // thread that made it.
        m_buffer.swap(scratch->bytes);
        m_data = m_buffer.isEmpty() ? nullptr : m_buffer.data();
    }
}

CodecWriter::~CodecWriter()
{
    if (!m_scratch)
        return;
    // A buffer not worth keeping is freed with the writer, and the next writer starts from an
    // empty one. This also runs when encoding throws, so the scratch isn't left marked as in use.
    if (worthKeeping(size_t(m_buffer.size())))
        m_scratch->bytes.swap(m_buffer);
    m_scratch->inUse = false;
}

void CodecWriter::reserveMore(qsizetype count)
{
    // Doubling keeps repeated growth cheap, and the middle term covers one large write. With 256
    // bytes allocated, 250 used and 20 needed, the result is max(512, 270, 256) = 512.
    const qsizetype capacity = std::max({m_buffer.size() * 2, m_size + count, kFirstBufferSize});
    // The buffer's size is the room available, while m_size counts the bytes written. Resizing may
    // move the memory, so m_data must be fetched again.
    m_buffer.resize(capacity);
    m_data = m_buffer.data();
}

QByteArray CodecWriter::take()
{
    QByteArray message;
    if (m_scratch && worthKeeping(size_t(m_buffer.size()))) {
        // Copies only the written bytes; the larger working buffer stays for the next message.
        message = m_scratch->messages.copy(reinterpret_cast<const uint8_t*>(m_data), size_t(m_size));
    } else {
        // A buffer that is not kept becomes the message itself, without a copy beside it.
        m_buffer.truncate(m_size);
        // Gives back the unused room, which may be as large as the message after a doubling.
        m_buffer.squeeze();
        message = std::move(m_buffer);
        m_buffer = QByteArray();
        m_data = nullptr;
    }
    // The writer can start a new message after this, with alignment counted from zero again.
    m_size = 0;
    return message;
}

template <class T>
void CodecWriter::writeRaw(const T& value)
{
    // Copied in the machine's own byte order, which readRaw expects. memcpy is used because the
    // target may not be aligned for T.
    std::memcpy(grow(sizeof(T)), &value, sizeof(T));
}

void CodecWriter::writeAlignment(size_t alignment)
{
    // With 5 bytes written and an alignment of 8, mod is 5 and three zero bytes follow. At a
    // multiple of the alignment nothing is added.
    const size_t mod = size_t(m_size) % alignment;
    if (mod != 0)
        std::memset(grow(qsizetype(alignment - mod)), 0, alignment - mod);
}

void CodecWriter::writeSize(size_t size)
{
    // First bytes 254 and 255 announce a wider size, so 253 is the largest that fits one byte. 254
    // to 65535 take three bytes, and 65536 and above take five.
    if (size < 254) {
        writeByte(uint8_t(size));
    } else if (size <= 0xffff) {
        writeByte(254);
        writeRaw(uint16_t(size));
    } else {
        if (size > std::numeric_limits<uint32_t>::max())
            throw CodecError("value too large to encode");
        writeByte(255);
        writeRaw(uint32_t(size));
    }
}

void CodecWriter::writeUtf8(const QString& text)
{
    // The text goes in right after a one-byte size and moves up when its length needs more.
    const qsizetype room = 5 + 3 * text.size();
    if (m_buffer.size() - m_size < room)
        reserveMore(room);
    // Taken after reserveMore, which may have moved the buffer.
    char* const start = m_data + m_size;
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const size_t length = size_t(appendUtf8(start + 1, units, units + text.size()) - (start + 1));
    if (length < 254) {
        start[0] = char(length);
        m_size += qsizetype(1 + length);
        return;
    }
    const qsizetype sizeBytes = length <= 0xffff ? 3 : 5;
    // The ranges overlap, hence memmove. A text of 300 bytes needs a three-byte size, so it moves
    // from start + 1 to start + 3.
    std::memmove(start + sizeBytes, start + 1, length);
    writeSize(length); // writes at `start`; the room is already there
    // writeSize has already counted its own bytes, so only the text is added.
    m_size += qsizetype(length);
}

template <class T>
void CodecWriter::writeTypedList(uint8_t type, const std::vector<T>& items)
{
    writeByte(type);
    writeSize(items.size());
    // Comes after the size, whose width affects the padding. A two-item int32 list at the start of
    // a message has its type at 0, size at 1, padding at 2 and 3, and items from 4 to 11. An empty
    // list is padded too, because the reader skips padding before it looks at the count.
    writeAlignment(sizeof(T));
    if (!items.empty())
        std::memcpy(grow(qsizetype(items.size() * sizeof(T))), items.data(), items.size() * sizeof(T));
}

void CodecWriter::writeValue(const Value& value)
{
    writeValue(value, 0);
}

void CodecWriter::writeNull()
{
    writeByte(wire::Null);
}

void CodecWriter::writeBool(bool value)
{
    writeByte(value ? wire::True : wire::False);
}

void CodecWriter::writeInt(int64_t value)
{
    // The smallest form that holds the number is chosen: five bytes within the int32 range, nine
    // outside it. Both come back as int64_t.
    if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
        writeByte(wire::Int32);
        writeRaw(int32_t(value));
    } else {
        writeByte(wire::Int64);
        writeRaw(value);
    }
}

void CodecWriter::writeDouble(double value)
{
    writeByte(wire::Float64);
    // The type byte comes before the padding, so a lone double takes 16 bytes: type, seven zeros,
    // then the value at offset 8.
    writeAlignment(8);
    writeRaw(value);
}

void CodecWriter::writeString(const QString& text)
{
    writeByte(wire::String);
    writeUtf8(text);
}

// Valid text is copied without a detour through UTF-16. Malformed text can't be copied as it is,
// since readString would refuse the message.
void CodecWriter::writeString(std::string_view utf8)
{
    // What a QString made of malformed UTF-8 would give, written the usual way.
    if (!QByteArrayView(utf8.data(), qsizetype(utf8.size())).isValidUtf8()) {
        writeString(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        return;
    }
    writeByte(wire::String);
    writeBytesPayload(utf8);
}

void CodecWriter::writeBytes(std::string_view bytes)
{
    writeByte(wire::Uint8List);
    writeBytesPayload(bytes);
}

void CodecWriter::writeBytesPayload(std::string_view bytes)
{
    writeSize(bytes.size());
    if (!bytes.empty())
        std::memcpy(grow(qsizetype(bytes.size())), bytes.data(), bytes.size());
}

// Writes only the header. The caller must follow it with exactly `count` values, or the reader
// takes later values for elements or runs out of bytes.
void CodecWriter::beginList(size_t count)
{
    writeByte(wire::List);
    writeSize(count);
}

// Here `count` is the number of entries, so twice as many values must follow, key before item.
void CodecWriter::beginMap(size_t count)
{
    writeByte(wire::Map);
    writeSize(count);
}

void CodecWriter::beginExtension(uint8_t type, size_t count)
{
    if (type < kFirstExtensionType)
        throw CodecError("extension type below 128");
    writeByte(type);
    writeSize(count);
}

void CodecWriter::writeValue(const Value& value, int depth)
{
    // What the reader would refuse is not written; this also bounds the recursion below.
    if (depth > kMaxDepth)
        throw CodecError("value nested more than " + std::to_string(kMaxDepth) + " levels deep cannot be encoded");
    // Containers recurse with depth + 1, and map keys count as a level just like items. The
    // outermost value has depth 0, so a scalar inside 256 lists is still written and one inside
    // 257 is refused.
    std::visit(
        [this, depth](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, kv::Null>) {
                writeNull();
            } else if constexpr (std::is_same_v<T, bool>) {
                writeBool(v);
            } else if constexpr (std::is_same_v<T, int64_t>) {
                writeInt(v);
            } else if constexpr (std::is_same_v<T, double>) {
                writeDouble(v);
            } else if constexpr (std::is_same_v<T, QString>) {
                writeString(v);
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                writeBytes(std::string_view(v.constData(), size_t(v.size())));
            } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
                // Gives the same bytes as the QByteArray branch, because an alignment of 1 adds no
                // padding. Both are read back as a QByteArray.
                writeTypedList(wire::Uint8List, v);
            } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
                writeTypedList(wire::Int32List, v);
            } else if constexpr (std::is_same_v<T, std::vector<int64_t>>) {
                writeTypedList(wire::Int64List, v);
            } else if constexpr (std::is_same_v<T, std::vector<float>>) {
                writeTypedList(wire::Float32List, v);
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                writeTypedList(wire::Float64List, v);
            } else if constexpr (std::is_same_v<T, std::shared_ptr<const ValueList>>) {
                beginList(v->size());
                for (const auto& item : *v)
                    writeValue(item, depth + 1);
            } else if constexpr (std::is_same_v<T, std::shared_ptr<const ValueMap>>) {
                beginMap(v->size());
                for (const auto& [key, item] : *v) {
                    writeValue(key, depth + 1);
                    writeValue(item, depth + 1);
                }
            } else if constexpr (std::is_same_v<T, ExtensionValue>) {
                // An extension without a field list is written as one with zero fields.
                const size_t count = v.fields ? v.fields->size() : 0;
                beginExtension(v.type, count);
                for (size_t i = 0; i < count; ++i)
                    writeValue((*v.fields)[i], depth + 1);
            }
        },
        value.storage());
}

// --- reading ---

void CodecReader::require(size_t count) const
{
    // Compares with what is left instead of adding to the position, so a huge count can't overflow
    // the sum.
    if (count > remaining())
        throw CodecError("message truncated");
}

uint8_t CodecReader::readByte()
{
    require(1);
    return uint8_t(m_bytes.constData()[m_position++]);
}

template <class T>
T CodecReader::readRaw()
{
    require(sizeof(T));
    T value;
    std::memcpy(&value, m_bytes.constData() + m_position, sizeof(T));
    m_position += sizeof(T);
    return value;
}

void CodecReader::readAlignment(size_t alignment)
{
    const size_t mod = m_position % alignment;
    if (mod != 0) {
        // The padding itself may be cut off; the check keeps m_position from passing the end,
        // which remaining() relies on. The skipped bytes needn't be zero.
        require(alignment - mod);
        m_position += alignment - mod;
    }
}

size_t CodecReader::readSize()
{
    const uint8_t first = readByte();
    if (first < 254)
        return first;
    if (first == 254)
        return readRaw<uint16_t>();
    return readRaw<uint32_t>();
}

template <class T>
std::vector<T> CodecReader::readTypedList()
{
    // Leaves m_position at the first item, past the padding, with all the items known to be inside
    // the message.
    const size_t count = readTypedListCount(sizeof(T));
    std::vector<T> items(count);
    if (count != 0)
        std::memcpy(items.data(), m_bytes.constData() + m_position, count * sizeof(T));
    m_position += count * sizeof(T);
    return items;
}

void CodecReader::expectEnd() const
{
    if (!atEnd())
        throw CodecError("unexpected bytes after the value");
}

Value CodecReader::readValue(int depth)
{
    if (depth > kMaxDepth)
        throw CodecError("value nested too deeply");
    return readValueOfType(readByte(), depth);
}

uint8_t CodecReader::peekByte() const
{
    require(1);
    return uint8_t(m_bytes.constData()[m_position]);
}

std::string_view CodecReader::readBytes()
{
    const size_t length = readSize();
    require(length);
    const char* bytes = m_bytes.constData() + m_position;
    m_position += length;
    // The view points into the message and is valid only as long as those bytes are. Callers that
    // keep the data must copy it.
    return std::string_view(bytes, length);
}

std::string_view CodecReader::readUtf8()
{
    const std::string_view text = readBytes();
    // The quick ASCII test spares most plain text the full UTF-8 check.
    if (!isAscii(text.data(), text.size()) && !QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8())
        throw CodecError("string is not valid UTF-8");
    return text;
}

QString CodecReader::readString()
{
    const std::string_view text = readBytes();
    // ASCII is a subset of Latin-1, so each byte widens directly to one unit without the UTF-8
    // decoder.
    if (isAscii(text.data(), text.size()))
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(QByteArrayView(text.data(), qsizetype(text.size())));
    if (decoder.hasError())
        throw CodecError("string is not valid UTF-8");
    return decoded;
}

int64_t CodecReader::readInteger(uint8_t type)
{
    if (type == wire::Int32)
        return readRaw<int32_t>();
    if (type == wire::Int64)
        return readRaw<int64_t>();
    throw CodecError("not an integer");
}

double CodecReader::readFloat64()
{
    readAlignment(8);
    return readRaw<double>();
}

size_t CodecReader::readListCount()
{
    const size_t count = readSize();
    // This also bounds what the callers reserve: a short message can't announce billions of
    // elements and make them allocate for those.
    require(count); // every element takes at least one byte
    return count;
}

size_t CodecReader::readMapCount()
{
    const size_t count = readSize();
    // An entry is at least two bytes, one for the key and one for the item. With 9 bytes left, 4
    // entries pass and 5 are refused. Dividing avoids overflow in count * 2.
    if (count > remaining() / 2)
        throw CodecError("map longer than the message");
    return count;
}

Value CodecReader::readMapKey(int depth)
{
    constexpr size_t kMaxSharedKeyLength = 64;
    constexpr size_t kMaxSharedKeys = 1024;
    // Keys other than strings take the ordinary path, and so do excessive depth and a missing
    // byte, where readValue throws the fitting error.
    if (depth > kMaxDepth || remaining() == 0 || uint8_t(m_bytes.constData()[m_position]) != wire::String)
        return readValue(depth);
    const size_t start = m_position;
    ++m_position;
    const size_t length = readSize();
    require(length);
    // Long keys are unlikely to repeat, so they are decoded without being remembered.
    if (length > kMaxSharedKeyLength) {
        // Goes back to just after the type byte, because readString reads the size itself.
        m_position = start + 1;
        return Value(readString());
    }
    const std::string_view bytes(m_bytes.constData() + m_position, length);
    if (const auto known = m_keys.find(bytes); known != m_keys.end()) {
        m_position += length;
        // The QString copy shares its text with the stored one, so a repeated key costs no new
        // decoding or text memory.
        return Value(known->second);
    }
    m_position = start + 1;
    QString key = readString();
    // Limits the table for messages with very many distinct keys; later new keys are simply
    // decoded each time. A key with invalid UTF-8 throws above and isn't stored.
    if (m_keys.size() < kMaxSharedKeys)
        m_keys.emplace(bytes, key);
    return Value(std::move(key));
}

Value CodecReader::readValueOfType(uint8_t type, int depth)
{
    switch (type) {
    case wire::Null:
        return Value();
    case wire::True:
        return Value(true);
    case wire::False:
        return Value(false);
    case wire::Int32:
    case wire::Int64:
        return Value(readInteger(type));
    case wire::Float64:
        return Value(readFloat64());
    case wire::String:
        return Value(readString());
    case wire::Uint8List: {
        const std::string_view bytes = readBytes();
        // Copies the bytes, so the value doesn't depend on the message staying alive.
        return Value(QByteArray(bytes.data(), qsizetype(bytes.size())));
    }
    case wire::Int32List:
        return Value(readTypedList<int32_t>());
    case wire::Int64List:
        return Value(readTypedList<int64_t>());
    case wire::Float32List:
        return Value(readTypedList<float>());
    case wire::Float64List:
        return Value(readTypedList<double>());
    case wire::List: {
        const size_t count = readListCount();
        ValueList items;
        items.reserve(count);
        for (size_t i = 0; i < count; ++i)
            items.push_back(readValue(depth + 1));
        return Value(std::move(items));
    }
    case wire::Map: {
        const size_t count = readMapCount();
        ValueMap entries;
        entries.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            // Key and item are read in separate statements because their order matters; as
            // arguments of one call they could be evaluated in either order.
            Value key = readMapKey(depth + 1);
            Value item = readValue(depth + 1);
            entries.emplace_back(std::move(key), std::move(item));
        }
        return Value(std::move(entries));
    }
    default:
        break;
    }
    // Extension fields follow the list layout: a count, then that many values one level deeper.
    if (type >= kFirstExtensionType && m_codec.isKnownExtension(type)) {
        const size_t count = readListCount();
        ValueList fields;
        fields.reserve(count);
        for (size_t i = 0; i < count; ++i)
            fields.push_back(readValue(depth + 1));
        return Value::extension(type, std::move(fields));
    }
    throw CodecError("unknown type byte " + std::to_string(type));
}

size_t CodecReader::readTypedListCount(size_t itemSize)
{
    const size_t count = readSize();
    readAlignment(itemSize);
    // The padding is skipped first, so the count is compared with the items' real room. Dividing
    // avoids overflow in count * itemSize: with 20 bytes left and 8-byte items, 2 pass and 3
    // don't.
    if (count > remaining() / itemSize)
        throw CodecError("typed list longer than the message");
    return count;
}

void CodecReader::skipTypedList(size_t itemSize)
{
    // The right side is evaluated before m_position is read, so the advance over size and padding
    // made by the call is kept.
    m_position += readTypedListCount(itemSize) * itemSize;
}

// Steps over one value without building it, with the same limits and checks as reading it. A type
// handled in readValueOfType must be handled here too, or the position after it would be wrong.
void CodecReader::skipValue(int depth)
{
    if (depth > kMaxDepth)
        throw CodecError("value nested too deeply");
    const uint8_t type = readByte();
    switch (type) {
    case wire::Null:
    case wire::True:
    case wire::False:
        return;
    case wire::Int32:
    case wire::Int64:
        readInteger(type);
        return;
    case wire::Float64:
        readFloat64();
        return;
    case wire::String:
        // The text is still checked for valid UTF-8, so skipping refuses the same strings as
        // reading.
        readUtf8();
        return;
    case wire::Uint8List:
        readBytes();
        return;
    case wire::Int32List:
        return skipTypedList(sizeof(int32_t));
    case wire::Int64List:
        return skipTypedList(sizeof(int64_t));
    case wire::Float32List:
        return skipTypedList(sizeof(float));
    case wire::Float64List:
        return skipTypedList(sizeof(double));
    case wire::List:
        // The count is read once, when the loop starts; the elements follow it directly.
        for (size_t i = readListCount(); i > 0; --i)
            skipValue(depth + 1);
        return;
    case wire::Map:
        for (size_t i = readMapCount(); i > 0; --i) {
            skipValue(depth + 1);
            skipValue(depth + 1);
        }
        return;
    default:
        break;
    }
    if (type >= kFirstExtensionType && m_codec.isKnownExtension(type)) {
        for (size_t i = readListCount(); i > 0; --i)
            skipValue(depth + 1);
        return;
    }
    throw CodecError("unknown type byte " + std::to_string(type));
}

// --- the codec ---

QByteArray StandardCodec::encode(const Value& value) const
{
    CodecWriter writer;
    writer.writeValue(value);
    return writer.take();
}

Value StandardCodec::decode(const QByteArray& bytes) const
{
    CodecReader reader(*this, bytes);
    Value value = reader.readValue();
    // A message holds exactly one value, so bytes after it are an error.
    reader.expectEnd();
    return value;
}

const StandardCodec& StandardCodec::instance()
{
    // Created on first use; the language makes that initialisation happen once even when several
    // threads arrive together.
    static const StandardCodec codec;
    return codec;
}

bool StandardCodec::isKnownExtension(uint8_t type) const
{
    // Accepts all types from 128 to 255, so such values decode into generic extensions with their
    // type byte and fields.
    return type >= kFirstExtensionType;
}

} // namespace kv
