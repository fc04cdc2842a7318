// Reads the standard codec's wire form inside one message buffer, a whole value at a time or piece
// by piece, so a consumer that keeps its data in another form (a stored text) can take it off the
// wire without building values first.
#pragma once

#include "kavisto/channels/standard_codec.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv {

// The type bytes of the wire form.
namespace codec_type {
inline constexpr uint8_t Null = 0;
inline constexpr uint8_t True = 1;
inline constexpr uint8_t False = 2;
inline constexpr uint8_t Int32 = 3;
inline constexpr uint8_t Int64 = 4;
inline constexpr uint8_t Float64 = 6;
inline constexpr uint8_t String = 7;
inline constexpr uint8_t Uint8List = 8;
inline constexpr uint8_t Int32List = 9;
inline constexpr uint8_t Int64List = 10;
inline constexpr uint8_t Float64List = 11;
inline constexpr uint8_t List = 12;
inline constexpr uint8_t Map = 13;
inline constexpr uint8_t Float32List = 14;
} // namespace codec_type

// Every read throws CodecError for input the codec refuses and never reads past the end.
class CodecReader {
public:
    // Reads from `position`, a value's first byte; numbers stay aligned from the buffer's start.
    // The buffer must outlive the reader.
    CodecReader(const StandardCodec& codec, const QByteArray& bytes, size_t position = 0)
        : m_codec(codec), m_bytes(bytes), m_position(position)
    {
        if (position > size_t(bytes.size()))
            throw CodecError("read position past the message");
    }

    // `depth`: how deeply the value sits in the message, counted against the nesting limit.
    Value readValue(int depth = 0);
    // Steps over one value, refusing what readValue refuses, without building it.
    void skipValue(int depth = 0);
    uint8_t readByte();
    uint8_t peekByte() const;
    size_t position() const { return m_position; }
    bool atEnd() const { return m_position == size_t(m_bytes.size()); }
    // Throws unless every byte was read.
    void expectEnd() const;

    // The payload of a value whose type byte was just read.
    int64_t readInteger(uint8_t type); // Int32 or Int64
    double readFloat64();
    // Valid UTF-8, a view into the buffer.
    std::string_view readUtf8();
    std::string_view readBytes(); // Uint8List
    size_t readListCount();
    size_t readMapCount();
    Value readValueOfType(uint8_t type, int depth = 0);

private:
    Value readMapKey(int depth);
    QString readString();
    size_t readSize();
    template <class T>
    T readRaw();
    template <class T>
    std::vector<T> readTypedList();
    // A typed list's item count, its items aligned and within the message; they follow.
    size_t readTypedListCount(size_t itemSize);
    void skipTypedList(size_t itemSize);
    void readAlignment(size_t alignment);
    void require(size_t count) const;
    size_t remaining() const { return size_t(m_bytes.size()) - m_position; }

    const StandardCodec& m_codec;
    const QByteArray& m_bytes;
    size_t m_position = 0;
    // Map keys repeat across the maps of one message; each distinct key text is decoded once
    // and shared. The views point into m_bytes.
    std::unordered_map<std::string_view, QString> m_keys;
};

} // namespace kv
