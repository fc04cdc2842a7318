/*
 * Measures screens from the outside: when a widget has first painted, when the process has gone
 * quiet, and what scrolling an area to its end costs. FirstFrame catches the paint through an
 * event filter, while the other two poll between short sleeps so that the event loop keeps
 * running. Time, stalls and memory of a scroll are gathered in one ScrollFigures.
 */
#include "screen_measure.h"

#include "bench_measure.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <qcorotimer.h>

#include <algorithm>
#include <sys/resource.h>
#include <stdexcept>

namespace kv::bench {

FirstFrame::FirstFrame(std::function<bool()> armed) : m_armed(std::move(armed))
{
    m_clock.start();
}

FirstFrame::~FirstFrame()
{
    if (m_watched)
        m_watched->removeEventFilter(this);
}

// One widget is watched at a time; a second call moves the filter to the new one.
void FirstFrame::watch(QWidget* painted)
{
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = painted;
    painted->installEventFilter(this);
}

// Clears the mark and the clock but installs no filter. Once a frame has been marked the filter is
// gone, so a further mark needs watch() again.
void FirstFrame::restart()
{
    m_paintedAtNs = -1;
    m_clock.restart();
}

double FirstFrame::nowMs() const
{
    return double(m_clock.nsecsElapsed()) / 1e6;
}

// The result counts from construction or the last restart(), not from this call or from watch().
QCoro::Task<double> FirstFrame::paintedMs(int limitMs)
{
    if (!co_await waitUntil([this] { return painted(); }, limitMs))
        throw std::runtime_error("the screen was never painted");
    co_return double(m_paintedAtNs) / 1e6;
}

bool FirstFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Paints that come before `armed` holds pass through untouched, and the filter stays in place
    // for a later one.
    if (event->type() != QEvent::Paint || painted() || (m_armed && !m_armed()))
        return false;
    // Paint now, so the mark falls at the end of the frame.
    watched->removeEventFilter(this);
    // The filter was removed first because sendEvent() runs filters again and would come back
    // here. Returning true afterwards keeps the same paint from being delivered a second time.
    QCoreApplication::sendEvent(watched, event);
    m_paintedAtNs = m_clock.nsecsElapsed();
    return true;
}

namespace {

// CPU time of every thread of the process, in ms.
double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

constexpr int kWheelPeriodMs = 16;

// A turn of the mouse wheel towards the user over the middle of `viewport`.
void sendWheel(QWidget* viewport, int notches)
{
    const QPointF at = QRectF(viewport->rect()).center();
    // A negative vertical delta turns the wheel towards the user: 3 notches give -360.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -QWheelEvent::DefaultDeltasPerStep * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

} // namespace

QCoro::Task<bool> waitUntilQuiet(int limitMs)
{
    constexpr int kWindowMs = 200;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < limitMs) {
        const double before = processCpuMs();
        co_await QCoro::sleepFor(std::chrono::milliseconds(kWindowMs));
        // Quiet means under 20 ms of CPU time, over all threads, in a 200 ms window. The limit is
        // tested between windows, so the wait can overrun it by about one window.
        if (processCpuMs() - before < kWindowMs / 10.0)
            co_return true;
    }
    co_return false;
}

QCoro::Task<ScrollFigures> scrollToEnd(QAbstractScrollArea* area, std::function<bool()> settled, ScrollPlan plan)
{
    ScrollFigures figures;
    // Samples memory at each check, about every 10 ms, so a peak while the screen is still
    // settling is seen too.
    const auto settledNoting = [&figures, &settled] {
        figures.rssPeakMb = std::max(figures.rssPeakMb, residentMb());
        return settled();
    };
    // Uses the plain condition, so that memory used by the first screen's loading does not count
    // towards the scroll's peak.
    if (!co_await waitUntil(settled, plan.settleLimitMs))
        throw std::runtime_error("the first screen never settled");
    figures.rssBeforeMb = residentMb();
    figures.rssPeakMb = figures.rssBeforeMb;
    StallMeter stalls(plan.beatMs);
    QElapsedTimer scrolling;
    scrolling.start();
    const double cpuBefore = threadCpuMs();
    stalls.start();
    QScrollBar* bar = area->verticalScrollBar();
    if (plan.wheelNotches > 0) {
        bar->setValue(bar->minimum());
        while (bar->value() < bar->maximum()) {
            const int before = bar->value();
            sendWheel(area->viewport(), plan.wheelNotches);
            ++figures.steps;
            // The wheel keeps its pace whatever the event took: the next one is due 16 ms after
            // this one was, at once when that time has passed.
            const qint64 dueMs = qint64(figures.steps) * kWheelPeriodMs;
            // Step 3 is due at 48 ms: at 40 ms this sleeps for 8, at 55 ms for 0, which still lets
            // the event loop run.
            co_await QCoro::sleepFor(std::chrono::milliseconds(std::max<qint64>(0, dueMs - scrolling.elapsed())));
            figures.rssPeakMb = std::max(figures.rssPeakMb, residentMb());
            // A bar that has not moved forward would keep this loop going for ever.
            if (bar->value() <= before)
                throw std::runtime_error("the wheel does not scroll the area");
        }
    } else {
        for (int value = bar->minimum();;) {
            bar->setValue(value);
            ++figures.steps;
            if (plan.settleEachStep) {
                if (!co_await waitUntil(settledNoting, plan.settleLimitMs))
                    throw std::runtime_error("a screen never settled while scrolling");
            } else {
                co_await QCoro::sleepFor(std::chrono::milliseconds(16));
                figures.rssPeakMb = std::max(figures.rssPeakMb, residentMb());
            }
            // The maximum is read anew each time, so an area that grows while scrolling is
            // followed to its new end. With a maximum of 2500 and steps of 800 the values are 0,
            // 800, 1600, 2400 and 2500.
            if (value >= bar->maximum())
                break;
            const int step = plan.stepPx > 0 ? plan.stepPx : area->viewport()->height();
            value = std::min(bar->maximum(), value + step);
        }
    }
    // The last screen's settling is part of the measured stall, CPU time and seconds.
    if (!co_await waitUntil(settledNoting, plan.settleLimitMs))
        throw std::runtime_error("the last screen never settled");
    figures.stallMs = stalls.stopMs();
    figures.busyMs = threadCpuMs() - cpuBefore;
    figures.seconds = msSince(scrolling) / 1000;
    co_return figures;
}

} // namespace kv::bench
