#include "kavisto/engine/engine_view_controller.h"

#include <QVBoxLayout>

namespace kv {

EngineViewController::EngineViewController(QWidget* parent) : QWidget(parent), m_engine(new Engine(this))
{
    // The application adds its root view to this layout.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_engine->setView(this);
}

EngineViewController::~EngineViewController() = default;

PluginRegistrar& EngineViewController::registrarForPlugin(const QString& pluginName)
{
    return m_engine->registrarForPlugin(pluginName);
}

} // namespace kv
