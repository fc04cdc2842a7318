// Measures of a screen a benchmark shows: the end of its first painted frame, and a scroll from
// its top to its end (by its bar or by wheel events) with the UI thread's stalls and the resident
// memory taken meanwhile.
#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;

namespace kv::bench {

// Notes the end of the first frame a watched widget paints once `armed` holds (at once when
// none is given). The clock runs from construction or the last restart().
class FirstFrame : public QObject {
public:
    explicit FirstFrame(std::function<bool()> armed = {});
    ~FirstFrame() override;

    void watch(QWidget* painted);
    void restart();
    // Time since the clock started: marks a point in between, such as a loaded state.
    double nowMs() const;
    bool painted() const { return m_paintedAtNs >= 0; }
    // Waits for that frame and answers when it ended, in ms on the clock; throws when it does
    // not come within `limitMs`.
    QCoro::Task<double> paintedMs(int limitMs = 60000);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> m_armed;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_watched;
    qint64 m_paintedAtNs = -1;
};

struct ScrollPlan {
    // Pixels per step; 0 is one viewport height.
    int stepPx = 0;
    // Each step waits until the screen has settled; otherwise a fling, one step per 16 ms frame,
    // waiting only at the end.
    bool settleEachStep = true;
    // Over 0: instead of moving the bar, a fling with a mouse wheel at a user's pace, one wheel
    // event of this many notches (120 of angle each) to the viewport per 16 ms frame, through
    // QApplication, until the bar reaches its end.
    int wheelNotches = 0;
    // The stall meter's beat.
    int beatMs = 1;
    // The longest wait for the screen to settle.
    int settleLimitMs = 60000;
};

struct ScrollFigures {
    // Moves of the bar, or wheel events.
    int steps = 0;
    double seconds = 0;
    // The longest gap between two beats of the stall meter.
    double stallMs = 0;
    // The UI thread's CPU time meanwhile.
    double busyMs = 0;
    double rssBeforeMb = 0;
    double rssPeakMb = 0;
};

// Waits until the process's threads together use under a tenth of a core over 200 ms: work a
// case leaves behind (thumbnails still decoding, say) would otherwise run into the next case's
// figures. False when that does not happen within `limitMs`.
QCoro::Task<bool> waitUntilQuiet(int limitMs = 120000);

// Waits until `settled` holds (say, the pictures in view are drawn), then scrolls `area` from
// its top to its end as the plan says and waits for the last screen to settle; throws when it
// never does. Leaves the area at its end.
QCoro::Task<ScrollFigures> scrollToEnd(QAbstractScrollArea* area, std::function<bool()> settled, ScrollPlan plan = {});

} // namespace kv::bench
