/*
 * Turns Qt application signals into life-cycle texts and passes them to
 * Engine::sendLifecycleState, which queues state changes but delivers detached before it returns.
 */
#include "kavisto/engine/lifecycle_bridge.h"

#include "kavisto/engine/engine.h"

#include <QGuiApplication>

namespace kv {

QString lifecycleStateText(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return QStringLiteral("AppLifecycleState.resumed");
    case Qt::ApplicationInactive:
        return QStringLiteral("AppLifecycleState.inactive");
    case Qt::ApplicationHidden:
        return QStringLiteral("AppLifecycleState.hidden");
    case Qt::ApplicationSuspended:
        return QStringLiteral("AppLifecycleState.paused");
    }
    return QStringLiteral("AppLifecycleState.inactive");
}

// The engine owns the bridge, which is the context object of both connections, so neither lambda
// runs once the engine is gone.
LifecycleBridge::LifecycleBridge(Engine& engine) : QObject(&engine)
{
    Engine* target = &engine;
    // Under a plain QCoreApplication the cast gives null, and only the detached text is sent.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [target](Qt::ApplicationState state) { target->sendLifecycleState(lifecycleStateText(state)); });
    }
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [target] { target->sendLifecycleState(lifecycleDetachedText()); });
}

} // namespace kv
