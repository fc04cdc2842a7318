// Turns SIGTERM, SIGINT and SIGHUP into a normal close of the application's windows.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace kv::host {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace kv::host
