#include "test_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTimer>

namespace kv::test {

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    // Wakes the wait below now and then, for a condition that no event of this thread announces.
    QTimer tick;
    tick.start(5);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

namespace {

// Counts every event the UI thread delivers while it is installed on the application.
class EventCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        ++count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

bool settle(std::chrono::milliseconds limit)
{
    EventCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    const QDeadlineTimer deadline(limit);
    bool quiet = false;
    while (!quiet && !deadline.hasExpired()) {
        // A marker posted behind everything queued: once it has run, so has all that was before it.
        counter.count = 0;
        bool reached = false;
        QMetaObject::invokeMethod(&counter, [&reached] { reached = true; }, Qt::QueuedConnection);
        while (!reached && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Only the marker itself ran: nothing was waiting and nothing new was queued.
        quiet = reached && counter.count == 1;
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
    return quiet;
}

} // namespace kv::test
