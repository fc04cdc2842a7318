/*
 * Answers messages on the document store channel by handing them to one StoreWorker shared by the
 * whole process. The first registration creates the worker, and a post routine of the application
 * destroys it. Each message takes the current data root along, so a call made before there is one
 * gets an error reply and never reaches the worker.
 */
#include "kavisto/plugins/document_store.h"

#include "sqlite_memory.h"
#include "store_worker.h"

#include "kavisto/channels/cloud_types.h"
#include "kavisto/channels/error_codes.h"
#include "kavisto/channels/method_codec.h"
#include "kavisto/plugins/cloud_core_state.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

namespace kv::plugins {

namespace {

std::unique_ptr<document_store::StoreWorker>& worker()
{
    static std::unique_ptr<document_store::StoreWorker> instance;
    return instance;
}

// The thread ends with the application object, before static destruction; the calls already
// handed over are stored first.
void stopWorker() { worker().reset(); }

} // namespace

void registerDocumentStorePlugin(PluginRegistrar& registrar)
{
    if (!worker()) {
        document_store::installSqliteMemory();
        worker() = std::make_unique<document_store::StoreWorker>();
        qAddPostRoutine(&stopWorker);
    }
    // A reply to an engine that has gone is dropped.
    QPointer<QWidget> view(registrar.view());
    // A null view later on has two meanings: it was destroyed, or there never was one. Remembering
    // which keeps replies flowing for a registrar without a view.
    const bool guarded = !view.isNull();
    registrar.messenger().setMessageHandler(
        QString::fromLatin1(cloud_wire::kDocumentStoreChannel),
        [view, guarded](const QByteArray& message, BinaryMessenger::Reply reply) {
            const auto root = cloud::CloudCoreState::instance().dataRoot();
            if (!root || !worker()) {
                reply(MethodCodec::encodeErrorEnvelope(
                    error_code::failedPrecondition,
                    QStringLiteral("No cloud app has been created; call initializeApp first")));
                return;
            }
            worker()->submit(message, *root, [view, guarded, reply = std::move(reply)](QByteArray answer) {
                if (guarded && view.isNull())
                    return;
                reply(answer);
            });
        });
}

void restartDocumentStoreForTesting()
{
    stopWorker();
    // No second post routine is needed: one added at registration looks up worker() when it runs,
    // so it stops this new worker as well.
    worker() = std::make_unique<document_store::StoreWorker>();
}

} // namespace kv::plugins
