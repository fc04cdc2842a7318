// Time for time limits and back-off waits that moves only when the test moves it: a wait parks
// its caller until advance() reaches the wait's end. Waits that end at the same moment wake
// together, as timers due at once would.
#pragma once

#include "core/utils/timeout.h"

#include <QCoroTask>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <vector>

namespace kv::test {

class VirtualClock {
public:
    VirtualClock() = default;
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    core::Sleep sleep()
    {
        return [this](std::chrono::milliseconds wait) { return park(this, wait); };
    }

    // Every wait asked for, in order.
    const std::vector<std::chrono::milliseconds>& waits() const { return m_waits; }
    int parked() const { return int(m_parked.size()); }
    std::chrono::milliseconds now() const { return m_now; }

    // Moves to the earliest end of a parked wait and wakes each wait that ends then.
    void advance()
    {
        if (m_parked.empty())
            return;
        m_now = std::min_element(m_parked.begin(), m_parked.end(), [](const Parked& a, const Parked& b) {
                    return a.end < b.end;
                })->end;
        std::vector<std::coroutine_handle<>> due;
        std::erase_if(m_parked, [&](const Parked& p) {
            if (p.end != m_now)
                return false;
            due.push_back(p.handle);
            return true;
        });
        for (std::coroutine_handle<> handle : due)
            handle.resume();
    }

    // Runs every wait to its end, also those that the woken ones start.
    void drain()
    {
        while (!m_parked.empty())
            advance();
    }

private:
    struct Parked {
        std::chrono::milliseconds end;
        std::coroutine_handle<> handle;
    };

    struct Until {
        VirtualClock* clock;
        std::chrono::milliseconds end;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { clock->m_parked.push_back({end, handle}); }
        void await_resume() const noexcept {}
    };

    static QCoro::Task<void> park(VirtualClock* clock, std::chrono::milliseconds wait)
    {
        clock->m_waits.push_back(wait);
        co_await Until{clock, clock->m_now + wait};
    }

    std::chrono::milliseconds m_now{0};
    std::vector<Parked> m_parked;
    std::vector<std::chrono::milliseconds> m_waits;
};

} // namespace kv::test
