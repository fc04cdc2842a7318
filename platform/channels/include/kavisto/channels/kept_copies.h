// Copies of messages that one thread makes again and again: each side's copy of what crosses the
// engine's boundary, and the encoder's outgoing messages. A large message is copied into memory
// kept from the previous one once nothing holds that any more: a season's document is megabytes,
// and freshly mapped pages fault in one at a time, which took the copying thread milliseconds per
// message.
#pragma once

#include "kavisto/channels/kept_memory.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace kv {

// One thread's copies: not for use from two threads at once.
class KeptCopies {
public:
    // Messages from this size on are copied into kept memory.
    static constexpr qsizetype kKeptFrom = 256 * 1024;
    // Larger ones are copied anew, and the memory kept so far is let go.
    static constexpr qsizetype kKeptUpTo = qsizetype(kv::kKeptUpTo);

    QByteArray copy(const uint8_t* data, size_t size);

private:
    QByteArray m_kept;
};

} // namespace kv
