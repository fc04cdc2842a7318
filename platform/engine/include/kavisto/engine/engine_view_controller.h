// The engine's view: the widget that hosts the application's root view. It owns its engine
// and is the plug-in registry handed to the generated registrant.
#pragma once

#include "kavisto/engine/engine.h"

#include <QWidget>

namespace kv {

class EngineViewController : public QWidget, public PluginRegistry {
    Q_OBJECT
public:
    explicit EngineViewController(QWidget* parent = nullptr);
    ~EngineViewController() override;

    Engine& engine() { return *m_engine; }
    PluginRegistrar& registrarForPlugin(const QString& pluginName) override;

private:
    Engine* m_engine;
};

} // namespace kv
