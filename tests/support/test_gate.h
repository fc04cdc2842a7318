// Holds chosen answers back until opened, so a test can act while a request is under way.
#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

namespace kv::test {

class Gate : public QObject {
    Q_OBJECT
public:
    bool isOpen = false;
    void open()
    {
        isOpen = true;
        Q_EMIT opened();
    }
    QCoro::Task<void> wait()
    {
        if (!isOpen)
            co_await qCoro(this, &Gate::opened);
    }
Q_SIGNALS:
    void opened();
};

} // namespace kv::test
