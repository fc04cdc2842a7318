// Keeps the decodes that hold the most memory from piling up while lighter files can use the
// compression slots instead. A large progressive JPEG's decoder holds every coefficient of the
// picture until its last scan (88 MB for 5120 × 2880 at 4:4:4); in a long sync of a mixed shoot,
// three of them meeting by chance set the peak memory, and the longer the sync the likelier they
// meet. Heavy decodes run side by side only while the memory they hold together stays within a
// budget, or when a slot would otherwise stay idle: a shoot of only such files compresses as fast
// as without the gate. UI thread only.
#pragma once

#include "core/utils/completer.h"

#include <QCoroTask>
#include <QtGlobal>

#include <deque>
#include <memory>

namespace kv::core {
class TaskPool;
}

namespace kv::photo_selection {

class DecodeGate {
public:
    // Decodes that hold at least this much at once are heavy.
    static constexpr qint64 kHeavyBytes = qint64(32) << 20;
    // What heavy decodes may hold together: one of the largest pictures (about 90 MB) with a
    // smaller heavy one, never two of the largest. The light ones still run beside them, so two
    // of the largest meeting by chance would set a long sync's peak a short one seldom reaches.
    static constexpr qint64 kHeavyBudget = qint64(128) << 20;

    // Held from the gate until the file's compression has ended.
    class Pass {
    public:
        Pass(Pass&& other) noexcept;
        Pass& operator=(Pass&&) = delete;
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        ~Pass();

    private:
        friend class DecodeGate;
        Pass(DecodeGate* gate, qint64 heavyBytes) : m_gate(gate), m_heavyBytes(heavyBytes) {}
        DecodeGate* m_gate = nullptr;
        qint64 m_heavyBytes = 0;
    };

    // `compressions`: the pool the files enter with their pass; it outlives the passes.
    explicit DecodeGate(const core::TaskPool& compressions) : m_compressions(compressions) {}
    DecodeGate(const DecodeGate&) = delete;
    DecodeGate& operator=(const DecodeGate&) = delete;

    // At once for a light decode. A heavy one waits, behind heavy ones waiting before it, while
    // the heavy ones running hold too much for it to join them and the pool's slots are all
    // taken or claimed by queued files.
    QCoro::Task<Pass> enter(qint64 decodeBytes);

    int waiting() const { return int(m_waiting.size()); }

private:
    struct Waiting {
        qint64 bytes;
        std::shared_ptr<core::Completer<void>> turn;
    };

    bool heavyMayStart(qint64 bytes) const;
    // A compression has ended: its memory or its slot may let the first waiting heavy file in.
    void left(qint64 heavyBytes);

    const core::TaskPool& m_compressions;
    int m_heavyRunning = 0;
    qint64 m_heavyBytes = 0;
    std::deque<Waiting> m_waiting;
};

} // namespace kv::photo_selection
