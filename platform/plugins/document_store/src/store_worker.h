// Runs the document database on its own thread; answers come back on the UI thread.
#pragma once

#include "document_database.h"

#include <QObject>
#include <QThread>

#include <functional>

namespace kv::document_store {

class StoreWorker : public QObject {
    Q_OBJECT
public:
    // Made on the UI thread; starts the worker thread.
    StoreWorker();
    ~StoreWorker() override;

    // Decodes the call, runs it against the database of the data root and encodes the reply
    // envelope, all on the worker thread; then calls `done` on the UI thread.
    void submit(QByteArray message, QString dataRoot, std::function<void(QByteArray)> done);

private:
    // What one job decoded and produced.
    struct Values {
        MethodCall call;
        Value result;
    };
    QByteArray run(const QByteArray& message, const QString& dataRoot, Values& values);

    QThread m_thread;
    QObject* m_threadContext; // lives on m_thread
    DocumentDatabase m_database; // touched on m_thread only
};

} // namespace kv::document_store
