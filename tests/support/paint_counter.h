// Counts the paints a widget receives, to tell what a change repaints.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace kv::test {

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace kv::test
