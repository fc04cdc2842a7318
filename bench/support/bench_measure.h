// Measuring helpers shared by the benchmarks.
#pragma once

#include "event_wait_cpu.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <numeric>
#include <sys/resource.h>
#include <vector>

namespace kv::bench {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// CPU time of the calling thread, in ms: on the UI thread, what an operation costs it however
// busy the machine is.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The UI thread's CPU time in its work, in ms: all of it less its waits for events.
inline double workCpuMs()
{
    return threadCpuMs() - eventWaitCpuMs();
}

// The longest gap between ticks of a timer (1 ms unless given): how long the UI thread was
// blocked, plus at most one beat. Made on the UI thread.
class StallMeter {
public:
    explicit StallMeter(int beatMs = 1) : m_beatMs(beatMs)
    {
        countEventWaits();
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_worst = std::max(m_worst, now - m_last);
            m_last = now;
            const double cpu = workCpuMs();
            m_worstBusyMs = std::max(m_worstBusyMs, cpu - m_lastCpuMs);
            m_busyMs.push_back(cpu - m_lastCpuMs);
            m_lastCpuMs = cpu;
        });
    }
    void start()
    {
        m_worst = 0;
        m_last = m_clock.nsecsElapsed();
        m_worstBusyMs = 0;
        m_busyMs.clear();
        m_lastCpuMs = workCpuMs();
        m_timer.start(m_beatMs);
    }
    // The most CPU time the UI thread spent in its work between two ticks: the stall less the
    // time it only waited for a core, which on a busy machine can dwarf the work itself, and less
    // what its waits for events cost it.
    double worstBusyMs() const { return m_worstBusyMs; }
    // The CPU time between two ticks that this share of the ticks stays within (0.999: all but
    // the busiest thousandth). The most alone is one tick's, and a longer run has more ticks.
    double busyShareMs(double share) const
    {
        if (m_busyMs.empty())
            return 0;
        std::vector<double> sorted = m_busyMs;
        const auto rank = std::min(sorted.size() - 1, size_t(double(sorted.size()) * share));
        std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(rank), sorted.end());
        return sorted[rank];
    }
    // The busiest beat of each run of `window` beats, the median of them: unlike the busiest
    // alone, it does not grow with the number of beats. A run shorter than one window gives its
    // busiest.
    double busiestPerWindowMs(size_t window) const
    {
        if (m_busyMs.size() <= window)
            return m_worstBusyMs;
        std::vector<double> busiest;
        for (size_t from = 0; from + window <= m_busyMs.size(); from += window)
            busiest.push_back(*std::max_element(m_busyMs.begin() + std::ptrdiff_t(from),
                                                m_busyMs.begin() + std::ptrdiff_t(from + window)));
        return median(std::move(busiest));
    }
    // All the CPU time the UI thread spent between the first tick and the last.
    double busyTotalMs() const { return std::accumulate(m_busyMs.begin(), m_busyMs.end(), 0.0); }
    double stopMs()
    {
        m_timer.stop();
        return double(m_worst) / 1e6;
    }
    // The same less the beat: how far the worst tick came late.
    double stopBeyondBeatMs() { return std::max(0.0, stopMs() - m_beatMs); }

private:
    int m_beatMs;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
    double m_lastCpuMs = 0;
    double m_worstBusyMs = 0;
    std::vector<double> m_busyMs;
};

inline double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The process's peak resident memory so far, in MB.
inline double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

// The process's resident memory now, in MB.
inline double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Runs the event loop until `condition` holds (checked every 10 ms); false after `limitMs`.
inline QCoro::Task<bool> waitUntil(std::function<bool()> condition, int limitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > limitMs)
            co_return false;
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    }
    co_return true;
}

// The machine's load average over the last minute: other work competing for the cores.
inline double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : 0;
}

} // namespace kv::bench
