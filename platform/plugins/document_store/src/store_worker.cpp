#include "store_worker.h"

#include "kavisto/channels/log_categories.h"
#include "store_call.h"
#include "store_error.h"

#include "kavisto/channels/error_codes.h"

namespace kv::document_store {

StoreWorker::StoreWorker() : m_thread(QStringLiteral("document_store")) {}

void StoreWorker::submit(QByteArray message, QString dataRoot, std::function<void(QByteArray)> done)
{
    m_thread.run([this, message = std::move(message), dataRoot = std::move(dataRoot), done = std::move(done)]() mutable {
        // `this` outlives every job: the thread ends before the database goes.
        // The decoded call and its result are freed after the reply is on its way: a large
        // document takes a while to free.
        Values values;
        QByteArray reply = run(std::move(message), dataRoot, values);
        SerialThread::postToUi([reply = std::move(reply), done]() { done(reply); });
    });
}

QByteArray StoreWorker::run(QByteArray message, const QString& dataRoot, Values& values)
{
    MethodCall& call = values.call;
    try {
        call = decodeStoreCall(message);
    } catch (const std::exception& e) {
        return MethodCodec::encodeErrorEnvelope(error_code::decodeError, QString::fromUtf8(e.what()));
    }
    // A large commit's bytes stay only as long as the lists written from them.
    message = QByteArray();
    try {
        if (m_database.root() != dataRoot)
            m_database.open(dataRoot);
        return encodeSuccessEnvelope([&](CodecWriter& out) { values.result = m_database.handle(call, out); });
    } catch (const StoreError& e) {
        return MethodCodec::encodeErrorEnvelope(e.code(), e.message());
    } catch (const std::exception& e) {
        qCWarning(lcStore).noquote() << "Document store:" << call.method << "failed:" << e.what();
        return MethodCodec::encodeErrorEnvelope(error_code::internal, QString::fromUtf8(e.what()));
    }
}

} // namespace kv::document_store
