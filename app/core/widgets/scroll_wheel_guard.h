// Drop-downs, sliders and spin boxes inside a scrolled form take the wheel only when they have
// focus; otherwise the wheel scrolls the form. Passing over a control while scrolling never
// changes what the user has chosen.
#pragma once

#include <QObject>

class QApplication;
class QWidget;

namespace kv::core {

class ScrollWheelGuard : public QObject {
    Q_OBJECT
public:
    // One guard for the whole application; installing again changes nothing.
    static void install(QApplication& app);
    // A drop-down, slider (not a scroll bar) or spin box inside a scroll area.
    static bool guards(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ScrollWheelGuard(QObject* parent) : QObject(parent) {}
};

} // namespace kv::core
