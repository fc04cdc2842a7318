#include "file_storage_plugin.h"

#include "storage_error.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTimer>

#include <variant>

namespace kv::file_storage {

namespace {

using storage_wire::State;
using storage_wire::TaskSnapshot;

// Runs fn on the UI thread later; the application object outlives every plug-in.
void postToUi(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

QString textArgument(const Value& arguments, const char* key)
{
    const Value* value = arguments.find(QString::fromLatin1(key));
    if (!value || !value->isString())
        throw StorageError(QStringLiteral("invalid-argument"), QStringLiteral("missing text argument \"%1\"").arg(QLatin1String(key)));
    return value->toString();
}

QString contentTypeFor(const Value& arguments, const QString& path)
{
    const Value* given = arguments.find(QStringLiteral("contentType"));
    if (given && given->isString() && !given->toString().isEmpty())
        return given->toString();
    static const QMimeDatabase database;
    return database.mimeTypeForFile(path.section(QLatin1Char('/'), -1), QMimeDatabase::MatchExtension).name();
}

MethodResult failureOf(const StorageError& error)
{
    return MethodResult::failure(error.code(), error.message());
}

} // namespace

struct FileStoragePlugin::Task {
    QString bucket;
    QString path;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<EventSink> sink;
    // Snapshots made before the application listened.
    std::vector<Value> pending;
    TaskSnapshot last;
    bool ended = false;
    bool listened = false;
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
{
    m_uploadPool.setMaxThreadCount(4);
    m_queryPool.setMaxThreadCount(2);
}

// The messenger may already be gone here; handlers left on it find no plug-in and stay quiet.
FileStoragePlugin::~FileStoragePlugin()
{
    for (const auto& task : std::as_const(m_tasks))
        task->cancel->store(true);
    m_uploadPool.waitForDone();
    m_queryPool.waitForDone();
}

void FileStoragePlugin::start(quint16 port)
{
    std::weak_ptr<FileStoragePlugin> weak = weak_from_this();
    m_channel.setMethodCallHandler([weak](const MethodCall& call, MethodChannel::ResultCallback result) {
        if (auto self = weak.lock())
            self->handle(call, std::move(result));
        else
            result(MethodResult::failure(QStringLiteral("unknown"), QStringLiteral("file storage has shut down")));
    });

    m_server = std::make_unique<DownloadServer>([weak]() -> std::shared_ptr<ObjectStore> {
        auto self = weak.lock();
        if (!self)
            return nullptr;
        try {
            return self->store();
        } catch (const StorageError&) {
            return nullptr;
        }
    });
    if (const auto bound = m_server->listen(port)) {
        m_urlPort = *bound;
        qInfo().noquote() << "file_storage: download server on http://127.0.0.1:" + QString::number(m_urlPort);
    } else {
        m_urlPort = port;
        qWarning().noquote() << "file_storage: port" << port
                             << "on 127.0.0.1 is taken; download URLs will not be served by this run";
    }
}

std::shared_ptr<ObjectStore> FileStoragePlugin::store()
{
    const auto root = m_rootProvider();
    if (!root)
        throw StorageError(QStringLiteral("unknown"), QStringLiteral("the cloud app is not initialised"));
    if (!m_store || m_store->root() != QDir::cleanPath(*root))
        m_store = std::make_shared<ObjectStore>(*root);
    return m_store;
}

void FileStoragePlugin::handle(const MethodCall& call, MethodChannel::ResultCallback result)
{
    try {
        const Value& args = call.arguments;
        if (call.method == QLatin1String("putFile") || call.method == QLatin1String("putData")) {
            startUpload(args, call.method == QLatin1String("putFile"));
            result(MethodResult::success({}));
        } else if (call.method == QLatin1String("cancel")) {
            cancelUpload(textArgument(args, "handle"), std::move(result));
        } else if (call.method == QLatin1String("getDownloadURL")) {
            const quint16 port = m_urlPort;
            const QString bucket = textArgument(args, "bucket");
            const QString path = textArgument(args, "path");
            answerOffThread([port, bucket, path](ObjectStore& store) {
                const StoredObject object = store.get(bucket, path);
                return Value(storage_wire::downloadUrl(port, bucket, path, object.token));
            }, std::move(result));
        } else if (call.method == QLatin1String("getMetadata")) {
            const QString bucket = textArgument(args, "bucket");
            const QString path = textArgument(args, "path");
            answerOffThread([bucket, path](ObjectStore& store) {
                return storage_wire::toValue(store.get(bucket, path).metadata);
            }, std::move(result));
        } else if (call.method == QLatin1String("delete")) {
            const QString bucket = textArgument(args, "bucket");
            QString path;
            if (args.find(QStringLiteral("url"))) {
                const auto parsed = storage_wire::parseDownloadUrl(textArgument(args, "url"));
                if (const auto* reason = std::get_if<QString>(&parsed))
                    throw StorageError(QStringLiteral("invalid-argument"), *reason);
                const auto& parts = std::get<storage_wire::DownloadUrlParts>(parsed);
                if (parts.port != m_urlPort)
                    throw StorageError(QStringLiteral("invalid-argument"), QStringLiteral("the URL names another server"));
                if (parts.bucket != bucket)
                    throw StorageError(QStringLiteral("invalid-argument"), QStringLiteral("the URL names another bucket"));
                path = parts.path;
            } else {
                path = textArgument(args, "path");
            }
            answerOffThread([bucket, path](ObjectStore& store) {
                store.remove(bucket, path);
                return Value();
            }, std::move(result));
        } else if (call.method == QLatin1String("listAll")) {
            const QString bucket = textArgument(args, "bucket");
            const Value* pathValue = args.find(QStringLiteral("path"));
            const QString path = pathValue && pathValue->isString() ? pathValue->toString() : QString();
            answerOffThread([bucket, path](ObjectStore& store) {
                return storage_wire::toValue(store.list(bucket, path));
            }, std::move(result));
        } else {
            result(MethodResult::failure(QStringLiteral("not-implemented"),
                                         QStringLiteral("file_storage has no method ") + call.method));
        }
    } catch (const StorageError& error) {
        result(failureOf(error));
    } catch (const std::exception& error) {
        result(MethodResult::failure(QStringLiteral("invalid-argument"), QString::fromUtf8(error.what())));
    }
}

void FileStoragePlugin::answerOffThread(std::function<Value(ObjectStore&)> work, MethodChannel::ResultCallback result)
{
    std::shared_ptr<ObjectStore> objects = store();
    m_queryPool.start([objects, work = std::move(work), result = std::move(result)]() mutable {
        MethodResult outcome;
        try {
            outcome = MethodResult::success(work(*objects));
        } catch (const StorageError& error) {
            outcome = failureOf(error);
        } catch (const std::exception& error) {
            outcome = MethodResult::failure(QStringLiteral("unknown"), QString::fromUtf8(error.what()));
        }
        postToUi([result = std::move(result), outcome = std::move(outcome)]() { result(outcome); });
    });
}

void FileStoragePlugin::startUpload(const Value& args, bool fromFile)
{
    const QString handle = textArgument(args, "handle");
    if (handle.isEmpty() || m_tasks.contains(handle))
        throw StorageError(QStringLiteral("invalid-argument"), QStringLiteral("the upload handle is empty or in use"));
    UploadRequest request;
    request.bucket = textArgument(args, "bucket");
    request.path = textArgument(args, "path");
    if (fromFile) {
        request.localPath = textArgument(args, "localPath");
    } else {
        const Value* data = args.find(QStringLiteral("data"));
        if (!data || !data->isBytes())
            throw StorageError(QStringLiteral("invalid-argument"), QStringLiteral("missing bytes argument \"data\""));
        request.data = data->toBytes();
    }
    request.contentType = contentTypeFor(args, request.path);
    request.customMetadata = storage_wire::stringMapFromValue(args[QStringLiteral("customMetadata")]);
    std::shared_ptr<ObjectStore> objects = store();

    auto task = std::make_shared<Task>();
    task->bucket = request.bucket;
    task->path = request.path;
    m_tasks.insert(handle, task);

    std::weak_ptr<FileStoragePlugin> weak = weak_from_this();
    EventChannel(m_messenger, storage_wire::taskChannel(handle))
        .setStreamHandler(std::make_shared<TaskStreamHandler>([weak, handle](std::shared_ptr<EventSink> sink) {
            auto self = weak.lock();
            if (!self)
                return;
            auto found = self->m_tasks.find(handle);
            if (found == self->m_tasks.end())
                return;
            Task& t = *found.value();
            t.sink = std::move(sink);
            t.listened = true;
            if (!t.sink)
                return self->releaseIfDone(handle);
            for (const Value& event : std::exchange(t.pending, {}))
                t.sink->success(event);
            if (t.ended) {
                t.sink->endOfStream();
                self->releaseIfDone(handle);
            }
        }));

    TaskSnapshot first;
    first.state = State::running;
    first.totalBytes = fromFile ? QFileInfo(*request.localPath).size() : request.data.size();
    publish(handle, first);

    auto cancel = task->cancel;
    m_uploadPool.start([weak, handle, objects, request = std::move(request), cancel]() {
        const auto progress = [weak, handle](qint64 transferred, qint64 total) {
            postToUi([weak, handle, transferred, total]() {
                if (auto self = weak.lock()) {
                    TaskSnapshot running;
                    running.state = State::running;
                    running.bytesTransferred = transferred;
                    running.totalBytes = total;
                    self->publish(handle, running);
                }
            });
        };
        TaskSnapshot final;
        try {
            final.metadata = runUpload(*objects, request, *cancel, progress);
            final.state = State::success;
            final.bytesTransferred = final.totalBytes = final.metadata->size;
        } catch (const StorageError& error) {
            final.state = error.code() == QLatin1String("canceled") ? State::canceled : State::error;
            final.errorCode = error.code();
            final.errorMessage = error.message();
        } catch (const std::exception& error) {
            final.state = State::error;
            final.errorCode = QStringLiteral("unknown");
            final.errorMessage = QString::fromUtf8(error.what());
        }
        postToUi([weak, handle, final]() {
            if (auto self = weak.lock())
                self->finish(handle, final);
        });
    });
}

void FileStoragePlugin::publish(const QString& handle, const TaskSnapshot& snapshot)
{
    auto found = m_tasks.find(handle);
    if (found == m_tasks.end() || found.value()->ended)
        return;
    Task& task = *found.value();
    // Byte counts only rise, also when a late progress report overtakes nothing.
    if (snapshot.state == State::running && snapshot.bytesTransferred < task.last.bytesTransferred)
        return;
    task.last = snapshot;
    const Value event = storage_wire::toValue(snapshot);
    if (task.sink)
        task.sink->success(event);
    else
        task.pending.push_back(event);
}

void FileStoragePlugin::finish(const QString& handle, const TaskSnapshot& snapshot)
{
    auto found = m_tasks.find(handle);
    if (found == m_tasks.end())
        return;
    std::shared_ptr<Task> task = found.value();
    TaskSnapshot final = snapshot;
    if (final.state != State::success) {
        final.bytesTransferred = task->last.bytesTransferred;
        final.totalBytes = task->last.totalBytes;
    }
    publish(handle, final);
    task->ended = true;
    if (final.state == State::error)
        qWarning().noquote() << "file_storage: upload of" << task->path << "failed:" << final.errorCode << final.errorMessage;
    for (auto& reply : std::exchange(task->cancelReplies, {}))
        reply(MethodResult::success(final.state == State::canceled));
    if (task->sink)
        task->sink->endOfStream();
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
            if (!self->m_tasks.contains(handle))
                EventChannel(self->m_messenger, storage_wire::taskChannel(handle)).setStreamHandler(nullptr);
        }
    });
}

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
