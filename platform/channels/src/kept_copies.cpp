#include "kavisto/channels/kept_copies.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace kv {

QByteArray KeptCopies::copy(const uint8_t* data, size_t size)
{
    const auto length = qsizetype(size);
    const auto* bytes = reinterpret_cast<const char*>(data);
    if (length < kKeptFrom)
        return QByteArray(bytes, length);
    if (length > kKeptUpTo) {
        m_kept = QByteArray();
        return QByteArray(bytes, length);
    }
    // Kept memory still held by the previous message's reader, or too small, is replaced; the room
    // above the size lets a document that grows batch by batch come into the same memory.
    if (!m_kept.isDetached() || m_kept.capacity() < length) {
        m_kept = QByteArray();
        m_kept.reserve(std::min(length + length / 8, kKeptUpTo));
    }
    // The reader let go on its own thread; its reads come before these writes.
    std::atomic_thread_fence(std::memory_order_acquire);
    m_kept.resize(length);
    std::memcpy(m_kept.data(), bytes, size);
    return m_kept;
}

} // namespace kv
