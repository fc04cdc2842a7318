#include "store_worker.h"

#include "store_error.h"

#include <QDebug>

namespace kv::document_store {

StoreWorker::StoreWorker()
    : m_threadContext(new QObject)
{
    m_thread.setObjectName(QStringLiteral("document_store"));
    m_threadContext->moveToThread(&m_thread);
    m_thread.start();
}

// Finishes the jobs already running, then ends the thread.
StoreWorker::~StoreWorker()
{
    if (m_thread.isRunning()) {
        m_thread.quit();
        m_thread.wait();
    }
    // The thread has ended: nothing else can touch its context any more.
    delete m_threadContext;
}

void StoreWorker::submit(QByteArray message, QString dataRoot, std::function<void(QByteArray)> done)
{
    QMetaObject::invokeMethod(
        m_threadContext,
        [this, message = std::move(message), dataRoot = std::move(dataRoot), done = std::move(done)]() mutable {
            // `this` outlives every job: the destructor waits for the thread to finish.
            // The decoded call and its result are freed after the reply is on its way: a large
            // document takes a while to free.
            Values values;
            QByteArray reply = run(message, dataRoot, values);
            QMetaObject::invokeMethod(
                this, [reply = std::move(reply), done = std::move(done)]() { done(reply); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

QByteArray StoreWorker::run(const QByteArray& message, const QString& dataRoot, Values& values)
{
    MethodCall& call = values.call;
    try {
        call = MethodCodec::decodeMethodCall(message);
    } catch (const std::exception& e) {
        return MethodCodec::encodeErrorEnvelope(QStringLiteral("decode-error"), QString::fromUtf8(e.what()));
    }
    try {
        if (m_database.root() != dataRoot)
            m_database.open(dataRoot);
        values.result = m_database.handle(call);
        return MethodCodec::encodeSuccessEnvelope(values.result);
    } catch (const StoreError& e) {
        return MethodCodec::encodeErrorEnvelope(e.code(), e.message());
    } catch (const std::exception& e) {
        qWarning().noquote() << "Document store:" << call.method << "failed:" << e.what();
        return MethodCodec::encodeErrorEnvelope(QStringLiteral("internal"), QString::fromUtf8(e.what()));
    }
}

} // namespace kv::document_store
