#include "core/widgets/scroll_wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace kv::core {
namespace {

bool isValueControl(const QWidget* widget)
{
    if (qobject_cast<const QScrollBar*>(widget))
        return false;
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget)
        || qobject_cast<const QAbstractSpinBox*>(widget);
}

QAbstractScrollArea* enclosingScrollArea(const QWidget* widget)
{
    if (widget->isWindow())
        return nullptr;
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up))
            return area;
        if (up->isWindow())
            break;
    }
    return nullptr;
}

// Hands the wheel to the scroll areas around `control`, innermost first, until one scrolls.
bool scrollAround(const QWidget* control, const QWheelEvent& wheel)
{
    for (QAbstractScrollArea* area = enclosingScrollArea(control); area; area = enclosingScrollArea(area)) {
        QWidget* viewport = area->viewport();
        QWheelEvent forwarded(viewport->mapFromGlobal(wheel.globalPosition()), wheel.globalPosition(),
                              wheel.pixelDelta(), wheel.angleDelta(), wheel.buttons(), wheel.modifiers(),
                              wheel.phase(), wheel.inverted(), wheel.source(), wheel.pointingDevice());
        forwarded.setTimestamp(wheel.timestamp());
        QCoreApplication::sendEvent(viewport, &forwarded);
        if (forwarded.isAccepted())
            return true;
    }
    return false;
}

} // namespace

void ScrollWheelGuard::install(QApplication& app)
{
    if (app.findChild<ScrollWheelGuard*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new ScrollWheelGuard(&app));
}

bool ScrollWheelGuard::guards(const QWidget* widget)
{
    return widget && isValueControl(widget) && enclosingScrollArea(widget);
}

bool ScrollWheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Polish:
        // Scrolling past a control does not move the focus into it either.
        if (widget->focusPolicy() == Qt::WheelFocus && guards(widget))
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    case QEvent::Wheel:
        // Focus alone is no sign of intent: a control keeps it after its list was closed with
        // Escape, and the next scroll over it would change it.
        if (!guards(widget))
            return false;
        scrollAround(widget, *static_cast<QWheelEvent*>(event));
        // Taken here, so the control does not change and the wheel does not reach the form twice.
        event->accept();
        return true;
    default:
        return false;
    }
}

} // namespace kv::core
