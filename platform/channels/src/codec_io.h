// Reading and writing the standard codec's wire form inside one message buffer.
#pragma once

#include "kavisto/channels/codec_writer.h"
#include "kavisto/channels/standard_codec.h"

#include <QByteArray>
#include <QString>

#include <string_view>
#include <unordered_map>

namespace kv {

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
    Value readMapKey(int depth);
    QString readString();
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
    // Map keys repeat across the maps of one message; each distinct key text is decoded once
    // and shared. The views point into m_bytes.
    std::unordered_map<std::string_view, QString> m_keys;
};

} // namespace kv
