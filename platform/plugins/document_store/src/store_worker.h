// Runs the document database on the store's own thread; answers come back on the UI thread.
#pragma once

#include "document_database.h"

#include "kavisto/channels/serial_thread.h"

#include <functional>

namespace kv::document_store {

class StoreWorker {
public:
    // Made on the UI thread; starts the store's thread.
    StoreWorker();
    // Runs the calls already handed over, then ends the thread.
    ~StoreWorker() = default;
    StoreWorker(const StoreWorker&) = delete;
    StoreWorker& operator=(const StoreWorker&) = delete;

    // Decodes the call, runs it against the database of the data root and encodes the reply
    // envelope, all on the store's thread; then calls `done` on the UI thread.
    void submit(QByteArray message, QString dataRoot, std::function<void(QByteArray)> done);

private:
    // What one job decoded and produced.
    struct Values {
        MethodCall call;
        Value result;
    };
    QByteArray run(QByteArray message, const QString& dataRoot, Values& values);

    DocumentDatabase m_database; // touched on m_thread only
    // Declared last: it ends first, and its last jobs still find the database.
    SerialThread m_thread;
};

} // namespace kv::document_store
