// Kavisto's desktop host: opens the main window with the engine, starts the application
// library in it and runs the application loop until the last window closes.
#include "app_delegate.h"
#include "main_engine_window.h"
#include "termination_signals.h"

#include "kavisto/engine/process_memory.h"

#include <QApplication>

int main(int argc, char** argv)
{
    kv::configureProcessMemory();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kavisto"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kavisto"));
    QApplication::setDesktopFileName(QStringLiteral("kavisto"));

    kv::host::AppDelegate delegate;
    delegate.attach(application);

    // A session logout or Ctrl+C closes the window like the user would.
    kv::host::TerminationSignals termination;
    QObject::connect(&termination, &kv::host::TerminationSignals::terminationRequested, &application, [] {
        QApplication::closeAllWindows();
        QApplication::quit();
    });

    kv::host::MainEngineWindow window;
    window.show();
    const int started = window.viewController().engine().runApplication();
    if (started != 0)
        return started;
    return application.exec();
}
