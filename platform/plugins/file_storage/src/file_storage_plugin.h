// The file_storage plug-in: answers the application's storage calls on the store's thread, copies
// uploads on worker threads with one event channel of snapshots each, and owns the loopback
// download server, which serves on threads of its own.
#pragma once

#include "download_server.h"
#include "served_store.h"
#include "upload_job.h"

#include "kavisto/channels/event_channel.h"
#include "kavisto/channels/method_channel.h"
#include "kavisto/channels/serial_thread.h"

#include <QHash>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace kv::file_storage {

class OpenedStore;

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
    // Why the download server could not start (naming the port and how to change it), or none.
    const std::optional<QString>& startFailure() const { return m_startFailure; }

private:
    struct Task;

    void handle(const MethodCall& call, MethodChannel::ResultCallback result);
    void startUpload(const Value& arguments, bool fromFile);
    void cancelUpload(const QString& handle, MethodChannel::ResultCallback result);
    // The store work of a delete by path or by download URL; throws StorageError for bad arguments.
    std::function<Value(ObjectStore&)> deletion(const Value& arguments) const;
    // The current data root; throws StorageError while the cloud app is not set up.
    QString dataRoot();
    // Runs work on the store's thread and answers on the UI thread; StorageError becomes an error
    // reply. Answers here too when there is no store to work on.
    void answerOnStoreThread(std::function<Value(ObjectStore&)> work, MethodChannel::ResultCallback result);

    void publish(const QString& handle, const storage_wire::TaskSnapshot& snapshot);
    void finish(const QString& handle, const storage_wire::TaskSnapshot& snapshot);
    void releaseIfDone(const QString& handle);

    BinaryMessenger& m_messenger;
    RootProvider m_rootProvider;
    MethodChannel m_channel;
    quint16 m_urlPort = 0;
    std::optional<QString> m_startFailure;
    QHash<QString, std::shared_ptr<Task>> m_tasks;
    // Long copies run here, so a look-up never waits behind big uploads.
    QThreadPool m_uploadPool;
    // Every use of the store, in order: look-ups, deletes, lists and the commits of uploads.
    SerialThread m_storeThread{QStringLiteral("file_storage")};
    std::shared_ptr<OpenedStore> m_opened;
    std::unique_ptr<ServedStore> m_served;
    std::unique_ptr<DownloadServer> m_server;
};

} // namespace kv::file_storage
