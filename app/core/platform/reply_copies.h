// The application's own copies of the engine's replies. A large reply is copied into memory kept
// from the previous one once nothing holds that any more: a season's document is megabytes, and
// freshly mapped pages fault in one at a time, which took the UI thread milliseconds per reply.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace kv::app {

class ReplyCopies {
public:
    // Replies from this size on are copied into kept memory.
    static constexpr qsizetype kKeptFrom = 256 * 1024;
    // Larger ones are copied anew, and the memory kept so far is let go.
    static constexpr qsizetype kKeptUpTo = 64 * 1024 * 1024;

    QByteArray copy(const uint8_t* data, size_t size);

private:
    QByteArray m_kept;
};

} // namespace kv::app
