// Forwards the application's state changes to the application library on "kavisto/lifecycle".
#pragma once

#include <QObject>
#include <QString>

namespace kv {

class Engine;

inline constexpr const char* kLifecycleChannel = "kavisto/lifecycle";

// The life-cycle text for a Qt application state, e.g. "AppLifecycleState.resumed".
QString lifecycleStateText(Qt::ApplicationState state);
inline QString lifecycleDetachedText() { return QStringLiteral("AppLifecycleState.detached"); }

class LifecycleBridge : public QObject {
    Q_OBJECT
public:
    // Watches the running QGuiApplication for as long as both it and the engine live.
    explicit LifecycleBridge(Engine& engine);
};

} // namespace kv
