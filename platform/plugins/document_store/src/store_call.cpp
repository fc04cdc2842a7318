/*
 * Decodes a method name and its arguments from one message. For a commit it walks down by hand
 * through the arguments, the writes, each write and its data, so that lists directly under data
 * can stay as bytes. Wherever the shape is not the expected one, it falls back to the ordinary
 * readValue.
 */
#include "store_call.h"

#include "wire_form.h"

#include "kavisto/channels/codec_reader.h"

namespace kv::document_store {

namespace {

// Only looks at the type byte. readValue and skipValue need it unread, while the helpers for maps
// and lists expect it to be consumed already.
bool nextIs(const CodecReader& in, uint8_t type)
{
    return in.peekByte() == type;
}

// A map at `depth` whose type byte was read; `readItem(key, depth)` reads each entry's value.
template <class ReadItem>
Value readMap(CodecReader& in, int depth, const ReadItem& readItem)
{
    const size_t count = in.readMapCount();
    ValueMap entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Key and item are read in separate statements because the bytes come in that order, while
        // the evaluation order of function arguments is not fixed.
        Value key = in.readValue(depth + 1);
        Value item = readItem(key, depth + 1);
        entries.emplace_back(std::move(key), std::move(item));
    }
    return Value(std::move(entries));
}

bool isKey(const Value& key, const char* name)
{
    return key.isString() && key.toString() == QLatin1String(name);
}

// Only lists directly under data are kept as bytes. In {tags: [1], meta: {ids: [2]}}, tags stays
// in wire form and ids is decoded along with meta.
Value readData(CodecReader& in, const QByteArray& message, int depth)
{
    return readMap(in, depth, [&](const Value&, int fieldDepth) {
        if (!nextIs(in, codec_type::List))
            return in.readValue(fieldDepth);
        // Taken before the skip, so it points at the list's type byte. The skip then moves the
        // reader to the next key.
        const size_t position = in.position();
        in.skipValue(fieldDepth);
        return wireFormValue(message, position);
    });
}

Value readWrite(CodecReader& in, const QByteArray& message, int depth)
{
    return readMap(in, depth, [&](const Value& key, int itemDepth) {
        if (!isKey(key, "data") || !nextIs(in, codec_type::Map))
            return in.readValue(itemDepth);
        in.readByte();
        return readData(in, message, itemDepth);
    });
}

Value readWrites(CodecReader& in, const QByteArray& message, int depth)
{
    const size_t count = in.readListCount();
    ValueList writes;
    writes.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (nextIs(in, codec_type::Map)) {
            in.readByte();
            writes.push_back(readWrite(in, message, depth + 1));
        } else {
            writes.push_back(in.readValue(depth + 1));
        }
    }
    return Value(std::move(writes));
}

Value readCommitArguments(CodecReader& in, const QByteArray& message)
{
    if (!nextIs(in, codec_type::Map))
        return in.readValue();
    in.readByte();
    // Depth grows by one per level, as the helpers pass it on: the writes list is at 1, a write at
    // 2, its data at 3 and a field's value at 4.
    return readMap(in, 0, [&](const Value& key, int itemDepth) {
        if (!isKey(key, "writes") || !nextIs(in, codec_type::List))
            return in.readValue(itemDepth);
        in.readByte();
        return readWrites(in, message, itemDepth);
    });
}

} // namespace

MethodCall decodeStoreCall(const QByteArray& message)
{
    CodecReader in(storeCodec(), message);
    const Value method = in.readValue();
    if (!method.isString())
        throw CodecError("method name is not a string");
    Value arguments = method.toString() == QLatin1String("commit") ? readCommitArguments(in, message) : in.readValue();
    in.expectEnd();
    return MethodCall{method.toString(), std::move(arguments)};
}

} // namespace kv::document_store
