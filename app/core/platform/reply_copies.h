// The application's own copies of the engine's replies. A reply of the size the heap maps on its
// own (a season's document) is copied into memory kept from the previous one once nothing holds
// that any more: freshly mapped pages fault in one at a time, which took the UI thread
// milliseconds per reply. Smaller ones come from the heap's free memory.
#pragma once

#include "kavisto/channels/kept_memory.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace kv::app {

class ReplyCopies {
public:
    // Replies from this size on are copied into kept memory.
    static constexpr qsizetype kKeptFrom = qsizetype(kHeapMapsFrom);
    // Larger ones are copied anew, and the memory kept so far is let go.
    static constexpr qsizetype kKeptUpTo = 64 * 1024 * 1024;

    QByteArray copy(const uint8_t* data, size_t size);

private:
    QByteArray m_kept;
};

} // namespace kv::app
