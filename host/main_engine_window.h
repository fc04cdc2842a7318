// The main window: hosts the engine's view and registers the platform plug-ins with it.
#pragma once

#include "kavisto/engine/engine_view_controller.h"

#include <QMainWindow>
#include <QPointer>

namespace kv::host {

// 1280 × 800, or less where the screen has less room.
QSize initialWindowSize(const QSize& available);

class MainEngineWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainEngineWindow(QWidget* parent = nullptr);

    EngineViewController& viewController() { return *m_viewController; }

private:
    void setUpEngine();

    QPointer<EngineViewController> m_viewController;
};

} // namespace kv::host
