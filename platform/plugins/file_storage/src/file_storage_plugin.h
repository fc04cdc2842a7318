// The file_storage plug-in: answers the application's storage calls, runs uploads on worker
// threads with one event channel of snapshots each, and owns the loopback download server.
#pragma once

#include "download_server.h"
#include "object_store.h"
#include "upload_job.h"

#include "kavisto/channels/event_channel.h"
#include "kavisto/channels/method_channel.h"

#include <QHash>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace kv::file_storage {

class FileStoragePlugin : public std::enable_shared_from_this<FileStoragePlugin> {
public:
    using RootProvider = std::function<std::optional<QString>()>;

    // Call start() right after construction.
    FileStoragePlugin(BinaryMessenger& messenger, RootProvider rootProvider);
    ~FileStoragePlugin();

    // Installs the method channel and starts the download server on 127.0.0.1:port.
    void start(quint16 port);
    // The port that download URLs name.
    quint16 urlPort() const { return m_urlPort; }
    // The store under the current data root; throws StorageError while there is none.
    std::shared_ptr<ObjectStore> store();

private:
    struct Task;

    void handle(const MethodCall& call, MethodChannel::ResultCallback result);
    void startUpload(const Value& arguments, bool fromFile);
    void cancelUpload(const QString& handle, MethodChannel::ResultCallback result);
    // Runs work on a worker thread and answers on the UI thread; StorageError becomes an error reply.
    void answerOffThread(std::function<Value(ObjectStore&)> work, MethodChannel::ResultCallback result);

    void publish(const QString& handle, const storage_wire::TaskSnapshot& snapshot);
    void finish(const QString& handle, const storage_wire::TaskSnapshot& snapshot);
    void releaseIfDone(const QString& handle);

    BinaryMessenger& m_messenger;
    RootProvider m_rootProvider;
    MethodChannel m_channel;
    std::shared_ptr<ObjectStore> m_store;
    std::unique_ptr<DownloadServer> m_server;
    quint16 m_urlPort = 0;
    QHash<QString, std::shared_ptr<Task>> m_tasks;
    // Long copies and short look-ups apart, so a URL never waits behind big uploads.
    QThreadPool m_uploadPool;
    QThreadPool m_queryPool;
};

} // namespace kv::file_storage
