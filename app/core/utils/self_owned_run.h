// A long run that owns itself (a hand-over of picked files): it starts on the next turn of the
// event loop, so that whoever starts it can connect to its signals first, and deletes itself
// once it has ended. Its owner (the panel it works for) only watches: once the owner is gone the
// run reports nothing; each run says what else it stops then.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

namespace kv::core {

class SelfOwnedRun : public QObject {
protected:
    explicit SelfOwnedRun(QObject* owner) : m_owner(owner) {}

    // Calls run() on the next turn of the event loop. run() ends with deleteLater().
    void startLater();
    virtual QCoro::Task<void> run() = 0;

    bool ownerGone() const { return !m_owner; }

private:
    QPointer<QObject> m_owner;
};

} // namespace kv::core
