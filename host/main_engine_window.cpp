#include "main_engine_window.h"

#include "generated_plugin_registrant.h"

namespace kv::host {

MainEngineWindow::MainEngineWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kavisto"));
    resize(1280, 800);
    setUpEngine();
}

void MainEngineWindow::setUpEngine()
{
    auto* controller = new EngineViewController;
    const QRect frame = geometry();
    setCentralWidget(controller);
    m_viewController = controller;
    // Installing the content must not move or resize the window.
    setGeometry(frame);
    update();
    RegisterGeneratedPlugins(*controller);
}

} // namespace kv::host
