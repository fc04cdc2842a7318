// In a scrolled form the wheel scrolls the form: drop-downs, sliders, spin boxes and date fields
// in it never take the wheel, focused or not, so passing over a control while scrolling never
// changes what the user has chosen. Clicks, keys and an open drop-down list still do.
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
