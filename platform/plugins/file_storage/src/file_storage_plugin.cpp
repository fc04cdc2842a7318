/*
 * Turns method-channel calls from the application into object store work and sends the replies
 * back. Look-ups, deletes and lists are packed as functions, run on the store's thread and
 * answered through the UI thread. An upload is first staged on a pool worker, then committed on
 * the store's thread, and reports its progress as snapshots on an event channel named after its
 * handle. The task table belongs to the UI thread, so the other threads post their results there
 * and find the plug-in through a weak pointer. Call start() once a shared pointer owns the
 * plug-in, because those weak pointers come from it.
 */
#include "file_storage_plugin.h"

#include "kavisto/channels/log_categories.h"
#include "storage_error.h"
#include "token_check.h"

#include "kavisto/channels/error_codes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTimer>

#include <exception>
#include <future>
#include <variant>

namespace kv::file_storage {

namespace {

using storage_wire::State;
using storage_wire::TaskSnapshot;

// Throws when the argument is missing or is not a string. An empty string passes, so a caller that
// needs a non-empty text checks that itself.
QString textArgument(const Value& arguments, const char* key)
{
    const Value* value = arguments.find(QString::fromLatin1(key));
    if (!value || !value->isString())
        throw StorageError(error_code::invalidArgument, QStringLiteral("missing text argument \"%1\"").arg(QLatin1String(key)));
    return value->toString();
}

// A non-empty content type from the caller wins. A missing, empty or non-string one falls back to
// a guess from the object's name.
QString contentTypeFor(const Value& arguments, const QString& path)
{
    const Value* given = arguments.find(QStringLiteral("contentType"));
    if (given && given->isString() && !given->toString().isEmpty())
        return given->toString();
    static const QMimeDatabase database;
    // Only the last path segment is matched, and by its name alone: "photos/cat.png" becomes
    // "cat.png" and gives "image/png" without any file being opened.
    return database.mimeTypeForFile(path.section(QLatin1Char('/'), -1), QMimeDatabase::MatchExtension).name();
}

MethodResult failureOf(const StorageError& error)
{
    return MethodResult::failure(error.code(), error.message());
}

// The snapshot of an upload that failed or was canceled.
TaskSnapshot failedSnapshot(const std::exception_ptr& failure)
{
    TaskSnapshot final;
    final.state = State::error;
    // Rethrowing is how the type of a stored exception is found again. Byte counts stay at their
    // defaults here, and finish() fills them in.
    try {
        std::rethrow_exception(failure);
    } catch (const StorageError& error) {
        // A cancel travels as a StorageError with its own code, so it has to be told apart here to
        // end as canceled and not as an error.
        if (error.code() == error_code::canceled)
            final.state = State::canceled;
        final.errorCode = error.code();
        final.errorMessage = error.message();
    } catch (const std::exception& error) {
        final.errorCode = error_code::unknown;
        final.errorMessage = QString::fromUtf8(error.what());
    }
    return final;
}

} // namespace

// The object store of the data root; opened and used on the store's thread only.
class OpenedStore {
public:
    // Keeps one store open and replaces it when the data root changes. An upload that already
    // holds the earlier store keeps that one alive through its shared pointer.
    std::shared_ptr<ObjectStore> at(const QString& root)
    {
        if (!m_store || m_store->root() != root)
            m_store = std::make_shared<ObjectStore>(root);
        return m_store;
    }

    // From another thread: waits until the store's thread has opened the store.
    static std::shared_ptr<ObjectStore> openOn(SerialThread& thread, std::shared_ptr<OpenedStore> opened, const QString& root)
    {
        // The promise is shared by the waiting caller and the queued function. A std::promise
        // cannot be copied, so the pointer also keeps the lambda copyable.
        auto promise = std::make_shared<std::promise<std::shared_ptr<ObjectStore>>>();
        std::future<std::shared_ptr<ObjectStore>> future = promise->get_future();
        thread.run([promise, opened = std::move(opened), root]() {
            try {
                promise->set_value(opened->at(root));
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        // Blocks until the store's thread has answered, and rethrows here whatever opening the
        // store threw there.
        return future.get();
    }

private:
    std::shared_ptr<ObjectStore> m_store;
};

// The state of one upload, from startUpload() until releaseIfDone() drops it. It is used on the UI
// thread; the worker and the commit get the cancel flag alone.
struct FileStoragePlugin::Task {
    QString bucket;
    QString path;
    // Shared on its own, so the worker and the commit can still read it after the task has left
    // the table.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<EventSink> sink;
    // Snapshots made before the application listened.
    std::vector<Value> pending;
    // The latest published snapshot. It holds back byte counts that would fall and supplies the
    // counts for a failed upload.
    TaskSnapshot last;
    bool ended = false;
    bool listened = false;
    // Replies to cancel calls wait here until finish() knows whether the upload really ended as
    // canceled.
    std::vector<MethodChannel::ResultCallback> cancelReplies;
};

// Hands the listener everything the task produced so far, then the rest as it comes.
class TaskStreamHandler final : public StreamHandler {
public:
    using Attach = std::function<void(std::shared_ptr<EventSink>)>;
    explicit TaskStreamHandler(Attach attach) : m_attach(std::move(attach)) {}
    std::optional<MethodError> onListen(const Value&, std::shared_ptr<EventSink> sink) override
    {
        m_attach(std::move(sink));
        return std::nullopt;
    }
    std::optional<MethodError> onCancel(const Value&) override
    {
        // A null sink tells the attach function that the application has stopped listening.
        m_attach(nullptr);
        return std::nullopt;
    }

private:
    Attach m_attach;
};

FileStoragePlugin::FileStoragePlugin(BinaryMessenger& messenger, RootProvider rootProvider)
    : m_messenger(messenger)
    , m_rootProvider(std::move(rootProvider))
    , m_channel(messenger, QString::fromLatin1(storage_wire::kChannel))
    , m_opened(std::make_shared<OpenedStore>())
    , m_served(std::make_unique<ServedStore>(m_rootProvider))
{
    // Up to four uploads are staged at the same time; further ones wait in the pool's queue.
    m_uploadPool.setMaxThreadCount(4);
}

// The messenger may already be gone here; handlers left on it find no plug-in and stay quiet.
// The server ends first, then the uploads; the store's thread then runs what is still queued.
FileStoragePlugin::~FileStoragePlugin()
{
    m_served->close();
    // The server's callback holds a raw pointer to the ServedStore, so the server has to go while
    // that object still exists.
    m_server.reset();
    for (const auto& task : std::as_const(m_tasks))
        task->cancel->store(true);
    // m_storeThread is declared after the pool and is therefore destroyed before it. Without this
    // wait, a worker could still be using the store's thread through its raw pointer when that
    // thread is gone.
    m_uploadPool.waitForDone();
}

void FileStoragePlugin::start(quint16 port)
{
    // The handler holds a weak pointer, so the channel does not keep the plug-in alive.
    // weak_from_this() would be empty in the constructor, which is why this happens in start().
    std::weak_ptr<FileStoragePlugin> weak = weak_from_this();
    m_channel.setMethodCallHandler([weak](const MethodCall& call, MethodChannel::ResultCallback result) {
        if (auto self = weak.lock())
            self->handle(call, std::move(result));
        else
            result(MethodResult::failure(error_code::unknown, QStringLiteral("file storage has shut down")));
    });

    ServedStore* served = m_served.get();
    m_server = std::make_unique<DownloadServer>([served]() { return served->reader(); });
    // The result holds either the port in use or the text of the reason why listening failed.
    const auto bound = m_server->listen(port);
    if (const quint16* serving = std::get_if<quint16>(&bound)) {
        m_urlPort = *serving;
        qCInfo(lcStore).noquote() << "file_storage: download server on http://127.0.0.1:" + QString::number(m_urlPort);
        return;
    }
    // Stored download URLs name the port, so this run must not move to another one.
    m_urlPort = port;
    m_startFailure = QStringLiteral("the file download server cannot start: %1. Download URLs name this port, so it "
                                    "stays fixed: end the program that holds it, or build with another port in the "
                                    "deployment setting KV_STORAGE_PORT.")
                         .arg(std::get<QString>(bound));
    qCCritical(lcStore).noquote() << "file_storage:" << *m_startFailure;
}

// Runs for each store request and each upload, so a changed root takes effect with the next call.
// The path is cleaned in the same way as in ObjectStore's constructor; otherwise OpenedStore would
// see a different root and reopen the store.
QString FileStoragePlugin::dataRoot()
{
    const auto root = m_rootProvider();
    if (!root)
        throw StorageError(error_code::unknown, QStringLiteral("the cloud app is not initialised"));
    const QString clean = QDir::cleanPath(*root);
    m_served->publish(clean);
    return clean;
}

// Replies come at different times: an upload is answered once it is accepted, a cancel when its
// upload ends, and store work after it has run on the store's thread. Errors thrown while the
// arguments are read become error replies here.
void FileStoragePlugin::handle(const MethodCall& call, MethodChannel::ResultCallback result)
{
    try {
        const Value& args = call.arguments;
        if (call.method == QLatin1String("putFile") || call.method == QLatin1String("putData")) {
            startUpload(args, call.method == QLatin1String("putFile"));
            // This means accepted, not stored. The task's event channel already has its handler by
            // now, so the application can listen as soon as it gets this reply.
            result(MethodResult::success({}));
        } else if (call.method == QLatin1String("cancel")) {
            // Read before the reply callback is moved away, because the catch blocks below need it
            // when the argument is missing.
            const QString handle = textArgument(args, "handle");
            cancelUpload(handle, std::move(result));
        } else if (call.method == QLatin1String("getDownloadURL")) {
            // Copied on the UI thread, so the function that runs on the store's thread does not
            // touch the plug-in.
            const quint16 port = m_urlPort;
            const QString bucket = textArgument(args, "bucket");
            const QString path = textArgument(args, "path");
            answerOnStoreThread([port, bucket, path](ObjectStore& store) {
                const StoredObject object = store.get(bucket, path);
                return Value(storage_wire::downloadUrl(port, bucket, path, object.token));
            }, std::move(result));
        } else if (call.method == QLatin1String("getMetadata")) {
            const QString bucket = textArgument(args, "bucket");
            const QString path = textArgument(args, "path");
            answerOnStoreThread([bucket, path](ObjectStore& store) {
                return storage_wire::toValue(store.get(bucket, path).metadata);
            }, std::move(result));
        } else if (call.method == QLatin1String("delete")) {
            answerOnStoreThread(deletion(args), std::move(result));
        } else if (call.method == QLatin1String("listAll")) {
            const QString bucket = textArgument(args, "bucket");
            // The path is optional here: without one, the top level of the bucket is listed.
            const Value* pathValue = args.find(QStringLiteral("path"));
            const QString path = pathValue && pathValue->isString() ? pathValue->toString() : QString();
            answerOnStoreThread([bucket, path](ObjectStore& store) {
                return storage_wire::toValue(store.list(bucket, path));
            }, std::move(result));
        } else {
            result(MethodResult::failure(error_code::notImplemented,
                                         QStringLiteral("file_storage has no method ") + call.method));
        }
    } catch (const StorageError& error) {
        result(failureOf(error));
    } catch (const std::exception& error) {
        result(MethodResult::failure(error_code::invalidArgument, QString::fromUtf8(error.what())));
    }
}

// Checks and parses the arguments right away on the calling thread. The returned function holds
// its own copies, because it runs later on the store's thread.
std::function<Value(ObjectStore&)> FileStoragePlugin::deletion(const Value& args) const
{
    const QString bucket = textArgument(args, "bucket");
    // The presence of "url" selects the URL form, and a "path" given beside it is not read.
    if (!args.find(QStringLiteral("url"))) {
        return [bucket, path = textArgument(args, "path")](ObjectStore& store) {
            store.remove(bucket, path);
            return Value();
        };
    }
    const auto parsed = storage_wire::parseDownloadUrl(textArgument(args, "url"));
    if (const auto* reason = std::get_if<QString>(&parsed))
        throw StorageError(error_code::invalidArgument, *reason);
    const auto& parts = std::get<storage_wire::DownloadUrlParts>(parsed);
    // A URL made for another port belongs to another server: with m_urlPort 9000, a URL that names
    // port 9001 is refused before the store is asked.
    if (parts.port != m_urlPort)
        throw StorageError(error_code::invalidArgument, QStringLiteral("the URL names another server"));
    if (parts.bucket != bucket)
        throw StorageError(error_code::invalidArgument, QStringLiteral("the URL names another bucket"));
    // A URL stands for its object only with the object's token, as it does for a download.
    return [bucket, path = parts.path, token = parts.token.toLatin1()](ObjectStore& store) {
        const auto object = store.find(bucket, path);
        // An unknown object and a wrong token end in the same not-found error, so the reply does
        // not tell which of the two it was.
        if (!tokenMatches(object ? std::optional(object->token.toLatin1()) : std::nullopt, token))
            throw objectNotFoundError();
        store.remove(bucket, path);
        return Value();
    };
}

// The root is fetched here, on the calling thread, and travels with the work. A failure to get it
// is answered at once, without queueing anything.
void FileStoragePlugin::answerOnStoreThread(std::function<Value(ObjectStore&)> work, MethodChannel::ResultCallback result)
{
    QString root;
    try {
        root = dataRoot();
    } catch (const StorageError& error) {
        result(failureOf(error));
        return;
    }
    // The function captures the shared OpenedStore and not the plug-in, so it can still run while
    // the plug-in is being destroyed.
    m_storeThread.run([opened = m_opened, root, work = std::move(work), result = std::move(result)]() {
        MethodResult outcome;
        try {
            outcome = MethodResult::success(work(*opened->at(root)));
        } catch (const StorageError& error) {
            outcome = failureOf(error);
        } catch (const std::exception& error) {
            outcome = MethodResult::failure(error_code::unknown, QString::fromUtf8(error.what()));
        }
        SerialThread::postToUi([result, outcome = std::move(outcome)]() { result(outcome); });
    });
}

// The arguments and the root are checked before the task enters the table, so a call that throws
// leaves no task and no channel handler behind.
void FileStoragePlugin::startUpload(const Value& args, bool fromFile)
{
    const QString handle = textArgument(args, "handle");
    // The handle is the key in the task table and names the event channel, so two uploads in the
    // table cannot share one.
    if (handle.isEmpty() || m_tasks.contains(handle))
        throw StorageError(error_code::invalidArgument, QStringLiteral("the upload handle is empty or in use"));
    UploadRequest request;
    request.bucket = textArgument(args, "bucket");
    request.path = textArgument(args, "path");
    if (fromFile) {
        request.localPath = textArgument(args, "localPath");
    } else {
        const Value* data = args.find(QStringLiteral("data"));
        if (!data || !data->isBytes())
            throw StorageError(error_code::invalidArgument, QStringLiteral("missing bytes argument \"data\""));
        request.data = data->toBytes();
    }
    request.contentType = contentTypeFor(args, request.path);
    request.customMetadata = storage_wire::stringMapFromValue(args[QStringLiteral("customMetadata")]);
    const QString root = dataRoot();

    auto task = std::make_shared<Task>();
    task->bucket = request.bucket;
    task->path = request.path;
    // This must come before the first publish(), which ignores handles that are not in the table.
    m_tasks.insert(handle, task);

    std::weak_ptr<FileStoragePlugin> weak = weak_from_this();
    EventChannel(m_messenger, storage_wire::taskChannel(handle))
        .setStreamHandler(std::make_shared<TaskStreamHandler>([weak, handle](std::shared_ptr<EventSink> sink) {
            auto self = weak.lock();
            if (!self)
                return;
            // The task is looked up by its handle each time and not captured, so a listener that
            // comes after the release finds nothing and is ignored.
            auto found = self->m_tasks.find(handle);
            if (found == self->m_tasks.end())
                return;
            Task& t = *found.value();
            t.sink = std::move(sink);
            t.listened = true;
            // The application stopped listening. A finished task is released now, while a running
            // one carries on and is released by finish().
            if (!t.sink)
                return self->releaseIfDone(handle);
            // The exchange empties the list first, so a later listener does not get the same
            // snapshots again.
            for (const Value& event : std::exchange(t.pending, {}))
                t.sink->success(event);
            // The upload ended before anyone listened: the listener gets the waiting snapshots,
            // then the end of the stream, and the task can go.
            if (t.ended) {
                t.sink->endOfStream();
                self->releaseIfDone(handle);
            }
        }));

    TaskSnapshot first;
    first.state = State::running;
    first.totalBytes = fromFile ? QFileInfo(*request.localPath).size() : request.data.size();
    // Nobody listens yet, so this snapshot with 0 bytes transferred waits in the pending list as
    // the first event of the stream.
    publish(handle, first);

    // Called from the pool worker or from the store's thread. Posting to the UI thread keeps the
    // task table free of locks.
    const auto finishOnUi = [weak, handle](const TaskSnapshot& final) {
        SerialThread::postToUi([weak, handle, final]() {
            if (auto self = weak.lock())
                self->finish(handle, final);
        });
    };
    // The thread outlives every upload: the plug-in waits for them before its members go.
    SerialThread* storeThread = &m_storeThread;
    // The worker does the long copy into a staged file and leaves the short commit to the store's
    // thread. If staging fails, the upload ends here and no commit is queued.
    m_uploadPool.start([weak, handle, opened = m_opened, root, storeThread, request = std::move(request),
                        cancel = task->cancel, finishOnUi]() {
        const auto progress = [weak, handle](qint64 transferred, qint64 total) {
            SerialThread::postToUi([weak, handle, transferred, total]() {
                if (auto self = weak.lock()) {
                    TaskSnapshot running;
                    running.state = State::running;
                    running.bytesTransferred = transferred;
                    running.totalBytes = total;
                    self->publish(handle, running);
                }
            });
        };
        std::shared_ptr<ObjectStore> store;
        std::shared_ptr<StagedUpload> staged;
        try {
            store = OpenedStore::openOn(*storeThread, opened, root);
            staged = std::make_shared<StagedUpload>(stageUpload(*store, request, *cancel, progress));
        } catch (...) {
            return finishOnUi(failedSnapshot(std::current_exception()));
        }
        // The commit takes its turn among look-ups and deletes. The worker does not wait for it,
        // so its pool thread is free for the next upload, and the captured pointers keep the store
        // and the staged file's record alive until then.
        storeThread->run([store, request, staged, cancel, finishOnUi]() {
            TaskSnapshot final;
            try {
                final.metadata = commitUpload(*store, request, *staged, *cancel);
                final.state = State::success;
                // The final snapshot shows the full count even if the last progress report was
                // lower.
                final.bytesTransferred = final.totalBytes = final.metadata->size;
            } catch (...) {
                final = failedSnapshot(std::current_exception());
            }
            finishOnUi(final);
        });
    });
}

// The one way for a snapshot to reach the application: sent at once with a listener, kept in order
// without one. Snapshots for unknown or ended tasks are dropped, such as a progress report that
// arrives after the end.
void FileStoragePlugin::publish(const QString& handle, const TaskSnapshot& snapshot)
{
    auto found = m_tasks.find(handle);
    if (found == m_tasks.end() || found.value()->ended)
        return;
    Task& task = *found.value();
    // Byte counts only rise, also when a late progress report overtakes nothing.
    if (snapshot.state == State::running && snapshot.bytesTransferred < task.last.bytesTransferred)
        return;
    // Reached by a running snapshot only if its count has not fallen: after 4096 bytes, a report
    // of 2048 has already been dropped above.
    task.last = snapshot;
    const Value event = storage_wire::toValue(snapshot);
    if (task.sink)
        task.sink->success(event);
    else
        task.pending.push_back(event);
}

// Ends a task on the UI thread: the last snapshot goes out first, then the replies to cancel
// calls, then the end of the stream.
void FileStoragePlugin::finish(const QString& handle, const TaskSnapshot& snapshot)
{
    auto found = m_tasks.find(handle);
    if (found == m_tasks.end())
        return;
    // This copy keeps the task alive through the callbacks below, even if one of them leads to its
    // removal from the table.
    std::shared_ptr<Task> task = found.value();
    TaskSnapshot final = snapshot;
    // A failed snapshot carries no byte counts. With the last known ones, an upload that stopped
    // at 300 of 1000 bytes reports those numbers and not zero.
    if (final.state != State::success) {
        final.bytesTransferred = task->last.bytesTransferred;
        final.totalBytes = task->last.totalBytes;
    }
    publish(handle, final);
    // Set after publish(), which would otherwise drop the final snapshot.
    task->ended = true;
    if (final.state == State::error)
        qCWarning(lcStore).noquote() << "file_storage: upload of" << task->path << "failed:" << final.errorCode << final.errorMessage;
    // A cancel that came too late gets false, because the upload had already succeeded or failed
    // in another way.
    for (auto& reply : std::exchange(task->cancelReplies, {}))
        reply(MethodResult::success(final.state == State::canceled));
    if (task->sink)
        task->sink->endOfStream();
    // A task nobody has listened to stays in the table, so a late listener still gets its
    // snapshots and the end of the stream.
    if (task->listened)
        releaseIfDone(handle);
}

void FileStoragePlugin::releaseIfDone(const QString& handle)
{
    auto found = m_tasks.find(handle);
    if (found == m_tasks.end() || !found.value()->ended)
        return;
    m_tasks.erase(found);
    // Not from inside the channel's own handler.
    std::weak_ptr<FileStoragePlugin> weak = weak_from_this();
    QTimer::singleShot(0, QCoreApplication::instance(), [weak, handle]() {
        if (auto self = weak.lock()) {
            // The handle is free again once the entry is erased, so a new upload may have taken it
            // before this timer fires. Its handler must then stay.
            if (!self->m_tasks.contains(handle))
                EventChannel(self->m_messenger, storage_wire::taskChannel(handle)).setStreamHandler(nullptr);
        }
    });
}

// An unknown or ended upload is answered with false at once. For a running one this sets the flag,
// and finish() answers later.
void FileStoragePlugin::cancelUpload(const QString& handle, MethodChannel::ResultCallback result)
{
    auto found = m_tasks.find(handle);
    if (found == m_tasks.end() || found.value()->ended) {
        result(MethodResult::success(false));
        return;
    }
    found.value()->cancel->store(true);
    found.value()->cancelReplies.push_back(std::move(result));
}

} // namespace kv::file_storage
