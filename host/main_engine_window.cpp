#include "main_engine_window.h"

#include "generated_plugin_registrant.h"

#include <QScreen>

namespace kv::host {

QSize initialWindowSize(const QSize& available)
{
    // A first window larger than the screen would hide its own controls on a small display.
    return QSize(1280, 800).boundedTo(available);
}

MainEngineWindow::MainEngineWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kavisto"));
    resize(initialWindowSize(screen()->availableGeometry().size()));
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
