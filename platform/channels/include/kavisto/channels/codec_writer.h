// Writes the standard codec's wire form into one message buffer, a whole value at a time or piece
// by piece, so a producer that holds its data in another form (a stored text) can put it on the
// wire without building values first.
#pragma once

#include "kavisto/channels/value.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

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

    // One value of each kind, exactly as writeValue writes it.
    void writeNull();
    void writeBool(bool value);
    void writeInt(int64_t value);
    void writeDouble(double value);
    void writeString(const QString& text);
    // Text in UTF-8; a malformed sequence is written as reading it into a QString would make it.
    void writeString(std::string_view utf8);
    void writeBytes(std::string_view bytes);
    // The start of a list, a map or an extension value; its `count` items (a map: key, value,
    // key, ...) are written next. Nesting is the caller's to bound.
    void beginList(size_t count);
    void beginMap(size_t count);
    void beginExtension(uint8_t type, size_t count);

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
    void writeBytesPayload(std::string_view bytes);

    // Filled up to m_size; the rest is spare room. Borrowed from the thread's scratch buffer
    // when that is free.
    CodecScratch* m_scratch = nullptr;
    QByteArray m_buffer;
    char* m_data = nullptr;
    qsizetype m_size = 0;
};

// A method call's success envelope (see MethodCodec) with the result that `writeResult` writes;
// when that throws, nothing is encoded.
QByteArray encodeSuccessEnvelope(const std::function<void(CodecWriter&)>& writeResult);

} // namespace kv
