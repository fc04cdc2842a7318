// The standard message codec: one type byte, then the payload, sizes in the compact 1/3/5-byte
// form, numbers aligned to their size from the start of the message.
#pragma once

#include "kavisto/channels/value.h"

#include <QByteArray>
#include <stdexcept>

namespace kv {

// Thrown for truncated, oversized or otherwise malformed input; decoding never reads past the end.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StandardCodec {
public:
    virtual ~StandardCodec() = default;

    QByteArray encode(const Value& value) const;
    // Decodes exactly one value that must fill the whole buffer.
    Value decode(const QByteArray& bytes) const;

    static const StandardCodec& instance();

protected:
    // Extension hook for type bytes from 128 up. The default writes an ExtensionValue as its
    // type byte followed by its fields as a list, and accepts every type byte from 128 up.
    virtual bool isKnownExtension(uint8_t type) const;

    friend class CodecWriter;
    friend class CodecReader;
};

} // namespace kv
