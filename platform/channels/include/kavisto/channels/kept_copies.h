// Copies of the messages that cross the engine's boundary, where each side copies what it keeps.
// A large message is copied into memory kept from the previous one once nothing holds that any
// more: a season's document is megabytes, and freshly mapped pages fault in one at a time, which
// took the thread making the copy milliseconds per message.
#pragma once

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
    static constexpr qsizetype kKeptUpTo = 64 * 1024 * 1024;

    QByteArray copy(const uint8_t* data, size_t size);

private:
    QByteArray m_kept;
};

} // namespace kv
