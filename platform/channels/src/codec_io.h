// Reading and writing the standard codec's wire form inside one message buffer.
#pragma once

#include "kavisto/channels/standard_codec.h"

#include <QByteArray>

namespace kv {

class CodecWriter {
public:
    explicit CodecWriter(const StandardCodec& codec) : m_codec(codec) {}

    void writeValue(const Value& value);
    void writeByte(uint8_t byte) { m_buffer.append(char(byte)); }
    void writeSize(size_t size);
    QByteArray take() { return std::move(m_buffer); }

private:
    template <class T>
    void writeRaw(const T& value);
    template <class T>
    void writeTypedList(uint8_t type, const std::vector<T>& items);
    void writeAlignment(size_t alignment);
    void writeUtf8(const QString& text);

    const StandardCodec& m_codec;
    QByteArray m_buffer;
};

class CodecReader {
public:
    CodecReader(const StandardCodec& codec, const QByteArray& bytes) : m_codec(codec), m_bytes(bytes) {}

    Value readValue();
    uint8_t readByte();
    bool atEnd() const { return m_position == size_t(m_bytes.size()); }
    // Throws unless every byte was read.
    void expectEnd() const;

private:
    Value readValue(int depth);
    Value readValueOfType(uint8_t type, int depth);
    size_t readSize();
    template <class T>
    T readRaw();
    template <class T>
    std::vector<T> readTypedList();
    void readAlignment(size_t alignment);
    void require(size_t count) const;
    size_t remaining() const { return size_t(m_bytes.size()) - m_position; }

    const StandardCodec& m_codec;
    const QByteArray& m_bytes;
    size_t m_position = 0;
};

} // namespace kv
