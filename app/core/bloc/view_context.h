// The sending view of an event: containers use it to reach providers from the sender's place,
// to tell whether the sender is still shown, and to anchor snack bars.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace kv::core {

struct ViewContext {
    QPointer<QWidget> widget;

    // The sending view still exists and is shown.
    bool isMounted() const { return widget && widget->isVisible(); }
    QString toString() const
    {
        return widget ? QStringLiteral("ViewContext(%1)").arg(QString::fromUtf8(widget->metaObject()->className()))
                      : QStringLiteral("ViewContext(unmounted)");
    }
    // By identity of the view.
    bool operator==(const ViewContext& other) const { return widget == other.widget; }
};

} // namespace kv::core
