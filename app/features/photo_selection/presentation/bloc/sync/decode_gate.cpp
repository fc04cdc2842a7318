/*
 * Lets light decodes through at once and queues heavy ones in order of arrival. Light passes carry
 * zero bytes but still report their end, because a freed slot may admit a waiting heavy decode.
 */
#include "features/photo_selection/presentation/bloc/sync/decode_gate.h"

#include "core/utils/task_pool.h"

#include <utility>

namespace kv::photo_selection {

DecodeGate::Pass::Pass(Pass&& other) noexcept
    : m_gate(std::exchange(other.m_gate, nullptr))
    , m_heavyBytes(other.m_heavyBytes)
{
}

DecodeGate::Pass::~Pass()
{
    if (m_gate)
        m_gate->left(m_heavyBytes);
}

QCoro::Task<DecodeGate::Pass> DecodeGate::enter(qint64 decodeBytes)
{
    if (decodeBytes < kHeavyBytes)
        co_return Pass(this, 0);
    if (m_waiting.empty() && heavyMayStart(decodeBytes)) {
        ++m_heavyRunning;
        m_heavyBytes += decodeBytes;
        co_return Pass(this, decodeBytes);
    }
    auto turn = std::make_shared<core::Completer<void>>();
    m_waiting.push_back({decodeBytes, turn});
    co_await turn->result();
    // Counted as running when its turn came.
    co_return Pass(this, decodeBytes);
}

bool DecodeGate::heavyMayStart(qint64 bytes) const
{
    // The first test admits a lone decode larger than the whole budget. Beside a running 88 MB, 32
    // MB fits into 128, but another 88 needs an unclaimed slot.
    return m_heavyRunning == 0 || m_heavyBytes + bytes <= kHeavyBudget
        || m_compressions.running() + m_compressions.queued() < m_compressions.maxConcurrent();
}

void DecodeGate::left(qint64 heavyBytes)
{
    if (heavyBytes > 0) {
        --m_heavyRunning;
        m_heavyBytes -= heavyBytes;
    }
    // One at a time: the one let in takes the slot that freed, and each ending compression looks again.
    if (m_waiting.empty() || !heavyMayStart(m_waiting.front().bytes))
        return;
    const Waiting next = std::move(m_waiting.front());
    m_waiting.pop_front();
    // Counted before the waiter resumes, so no decision in between overlooks its bytes.
    ++m_heavyRunning;
    m_heavyBytes += next.bytes;
    next.turn->complete();
}

} // namespace kv::photo_selection
