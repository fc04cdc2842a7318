// The application's answers to the desktop: quit with the last window, state may be restored.
#pragma once

#include <QObject>

class QGuiApplication;

namespace kv::host {

class AppDelegate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    bool applicationSupportsSecureRestorableState() const { return true; }

    // Applies the answers to the running application.
    void attach(QGuiApplication& application) const;
};

} // namespace kv::host
