// Counts the events of one type an object receives (the application: every object's), to tell
// what a change repaints or lays out.
#pragma once

#include <QEvent>
#include <QObject>

namespace kv::test {

class EventCounter : public QObject {
public:
    EventCounter(QObject* watched, QEvent::Type type) : m_type(type) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

} // namespace kv::test
