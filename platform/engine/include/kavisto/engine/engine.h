// The in-process UI engine: the two-sided binary messenger, the plug-in registry, the C interface
// handed to the application library, the library loader and the life-cycle bridge.
#pragma once

#include "kavisto/channels/binary_messenger.h"
#include "kavisto/engine/engine_api.h"
#include "kavisto/engine/plugin_registrar.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <map>
#include <memory>

namespace kv {

namespace detail {
struct EngineShared;
}

class Engine : public QObject, public PluginRegistry {
    Q_OBJECT
public:
    explicit Engine(QObject* parent = nullptr);
    ~Engine() override;

    // The platform side: plug-ins' send reaches the application's handlers, and handlers set
    // here answer what the application sends.
    BinaryMessenger& platformMessenger();
    // The C interface for the application library; valid as long as the process lives.
    const KvEngineApi* api() const;

    // The widget plug-ins see as the view and the application builds its root view into.
    void setView(QWidget* view);
    QWidget* view() const { return m_view; }

    PluginRegistrar& registrarForPlugin(const QString& pluginName) override;
    // Plug-in names in the order their registrars were first asked for.
    QStringList registeredPlugins() const { return m_registrationOrder; }

    // Loads libApp.so (next to the executable, then in ../lib/kavisto) and runs its entry.
    // Returns 0 when the application started; otherwise the reason is on stderr and the result
    // is the status to end the process with.
    int runApplication();
    // Loads the library at the given path and runs its entry; the same results as above.
    int runApplication(const QString& libraryPath);
    // Where runApplication() looks for libApp.so, in order.
    static QStringList applicationLibraryCandidates();

    // Sends a life-cycle text to the application; detached is delivered at once.
    void sendLifecycleState(const QString& state);

private:
    class Messenger;
    class Registrar;

    std::shared_ptr<detail::EngineShared> m_shared;
    std::unique_ptr<Messenger> m_platformMessenger;
    std::map<QString, std::unique_ptr<Registrar>> m_registrars;
    QStringList m_registrationOrder;
    QPointer<QWidget> m_view;
};

} // namespace kv
