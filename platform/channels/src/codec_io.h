// Reading and writing the standard codec's wire form inside one message buffer.
#pragma once

#include "kavisto/channels/standard_codec.h"

#include <QByteArray>
#include <QString>

#include <string_view>
#include <unordered_map>

namespace kv {

struct CodecScratch;

class CodecWriter {
public:
    CodecWriter();
    ~CodecWriter();
    CodecWriter(const CodecWriter&) = delete;
    CodecWriter& operator=(const CodecWriter&) = delete;

    // Throws CodecError for a value nested deeper than a reader accepts.
    void writeValue(const Value& value);
    void writeByte(uint8_t byte) { *grow(1) = char(byte); }
    void writeSize(size_t size);
    QByteArray take();

private:
    // Room for `count` more bytes, which the caller fills; returns where they start.
    char* grow(qsizetype count)
    {
        if (m_buffer.size() - m_size < count)
            reserveMore(count);
        char* at = m_data + m_size;
        m_size += count;
        return at;
    }
    void reserveMore(qsizetype count);
    void writeValue(const Value& value, int depth);
    template <class T>
    void writeRaw(const T& value);
    template <class T>
    void writeTypedList(uint8_t type, const std::vector<T>& items);
    void writeAlignment(size_t alignment);
    void writeUtf8(const QString& text);

    // Filled up to m_size; the rest is spare room. Borrowed from the thread's scratch buffer
    // when that is free.
    CodecScratch* m_scratch = nullptr;
    QByteArray m_buffer;
    char* m_data = nullptr;
    qsizetype m_size = 0;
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
