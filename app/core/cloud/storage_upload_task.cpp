/*
 * Runs uploads: putFile and putData create a shared core, ask the plug-in to start, and then
 * follow a snapshot channel derived from the upload's handle. Events pass through
 * UploadTaskCore::apply, which stores the latest snapshot and signals it; failures take the same
 * path through fail(). The first final state wins, and result() and cancel() wait for it through
 * the finished signal. The channel callbacks share ownership of the core, so an upload is still
 * followed after the caller drops its UploadTask.
 */
#include "core/cloud/storage.h"

#include "core/cloud/storage_channel.h"
#include "core/logging/log_categories.h"
#include "core/platform/platform_channels.h"

#include "kavisto/channels/error_codes.h"
#include "kavisto/channels/event_channel.h"
#include "kavisto/channels/method_channel.h"
#include "kavisto/channels/storage_types.h"

#include <QCoroSignal>
#include <QPointer>
#include <QUuid>

namespace kv::cloud {

namespace detail {

// The application's side of one upload: the latest snapshot and how it ended.
class UploadTaskCore {
public:
    UploadTaskCore(QString handle, StorageReference ref) : handle(std::move(handle))
    {
        current.ref = std::move(ref);
    }

    void apply(const storage_wire::TaskSnapshot& wire)
    {
        // Keeps the final snapshot in place and finished() from being emitted twice, for example
        // when a stream error follows a success.
        if (finished)
            return;
        // The cast goes by number, so the wire states must keep the same values as TaskState.
        current.state = TaskState(wire.state);
        current.bytesTransferred = wire.bytesTransferred;
        current.totalBytes = wire.totalBytes;
        // A snapshot without metadata leaves what an earlier one brought.
        if (wire.metadata)
            current.metadata = FullMetadata{wire.metadata->bucket,
                                            wire.metadata->fullPath,
                                            wire.metadata->fullPath.section(QLatin1Char('/'), -1),
                                            wire.metadata->size,
                                            wire.metadata->contentType,
                                            wire.metadata->customMetadata,
                                            wire.metadata->timeCreated,
                                            wire.metadata->updated};
        const bool final = current.state == TaskState::success || current.state == TaskState::canceled
            || current.state == TaskState::error;
        if (final && current.state != TaskState::success)
            error = StorageException(wire.errorCode.isEmpty() ? QString(error_code::unknown) : wire.errorCode,
                                     wire.errorMessage);
        // Set, like the error, before the signals: a slot or a resumed coroutine can run inside
        // the emit, and awaitResult reads the error as soon as it wakes.
        finished = final;
        Q_EMIT events.snapshotReceived(current);
        // Comes after the snapshot signal, so directly connected listeners see the final snapshot
        // before the end is announced.
        if (final)
            Q_EMIT events.finished();
    }

    // Expresses a local failure as a wire snapshot so that apply() treats it like one from the
    // plug-in: it is ignored after a final state. The progress is carried over, so a failure at
    // 300 of 1000 bytes still reports 300 of 1000.
    void fail(const QString& code, const QString& message)
    {
        storage_wire::TaskSnapshot wire;
        wire.state = storage_wire::State::error;
        wire.bytesTransferred = current.bytesTransferred;
        wire.totalBytes = current.totalBytes;
        wire.errorCode = code;
        wire.errorMessage = message;
        apply(wire);
    }

    QString handle;
    UploadTaskEvents events;
    TaskSnapshot current;
    bool finished = false;
    std::optional<StorageException> error;
};

} // namespace detail

namespace {

using detail::UploadTaskCore;

// Starts the upload on the plug-in, then follows its snapshot channel.
void startUpload(const std::shared_ptr<UploadTaskCore>& core, const QString& method, Value arguments)
{
    MethodChannel(app::appMessenger(), QString::fromLatin1(storage_wire::kChannel))
        .invokeMethod(method, arguments, [core](MethodResult started) {
            // A refused start ends the task here, and no snapshot channel is opened for it.
            if (!started.ok) {
                core->fail(started.error.code, started.error.message);
                return;
            }
            EventChannel::Listener listener;
            listener.onEvent = [core](const Value& event) {
                // A snapshot that cannot be decoded is logged and dropped without failing the
                // task, so a later one can still finish it.
                try {
                    core->apply(storage_wire::taskSnapshotFromValue(event));
                } catch (const std::exception& error) {
                    qCWarning(lcStore).noquote() << "Malformed upload snapshot:" << error.what();
                }
            };
            listener.onError = [core](const MethodError& error) { core->fail(error.code, error.message); };
            listener.onDone = [core]() {
                // A stream that closes without a final snapshot would leave result() waiting
                // forever, so the task is ended with an error.
                if (!core->finished)
                    core->fail(error_code::unknown, QStringLiteral("the upload ended without a result"));
            };
            EventChannel(app::appMessenger(), storage_wire::taskChannel(core->handle)).listen(Value(), std::move(listener));
        });
}

Value uploadArguments(const QString& handle, const StorageReference& ref, const SettableMetadata& metadata)
{
    return Value(ValueMap{
        {Value("handle"), Value(handle)},
        {Value("bucket"), Value(ref.bucket())},
        {Value("path"), Value(ref.fullPath())},
        {Value("contentType"), metadata.contentType ? Value(*metadata.contentType) : Value()},
        {Value("customMetadata"), storage_wire::stringMapToValue(metadata.customMetadata)},
    });
}

Value withEntry(const Value& map, const char* key, Value value)
{
    ValueMap entries = map.toMap();
    // Appends without looking for the key, so the map must not contain it already.
    entries.emplace_back(Value(key), std::move(value));
    return Value(std::move(entries));
}

Value handleArgument(const QString& handle)
{
    return Value(ValueMap{{Value("handle"), Value(handle)}});
}

QCoro::Task<TaskSnapshot> awaitResult(std::shared_ptr<UploadTaskCore> core)
{
    // The signal is not repeated, so awaiting it on a finished task would never return. The core
    // is held by value and keeps the signal's source alive during the wait.
    if (!core->finished)
        co_await qCoro(&core->events, &UploadTaskEvents::finished);
    if (core->error)
        throw *core->error;
    co_return core->current;
}

QCoro::Task<bool> requestCancel(std::shared_ptr<UploadTaskCore> core)
{
    // An upload that has already ended cannot be canceled, so no call is made.
    if (core->finished)
        co_return false;
    const Value reply = co_await storage_channel::call(QStringLiteral("cancel"), handleArgument(core->handle));
    // A reply that is not a bool counts as not canceled.
    const bool canceled = reply.isBool() && reply.toBool();
    // The final snapshot travels on the task's own channel and may come just after the reply.
    if (canceled && !core->finished)
        co_await qCoro(&core->events, &UploadTaskEvents::finished);
    co_return canceled;
}

} // namespace

UploadTask StorageReference::putFile(const QString& localPath, const SettableMetadata& metadata) const
{
    // A fresh id per upload keeps the snapshot channels of two uploads to the same path apart.
    const QString handle = QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto core = std::make_shared<UploadTaskCore>(handle, *this);
    startUpload(core, QStringLiteral("putFile"),
                withEntry(uploadArguments(handle, *this, metadata), "localPath", Value(localPath)));
    return UploadTask(core);
}

UploadTask StorageReference::putData(const QByteArray& data, const SettableMetadata& metadata) const
{
    const QString handle = QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto core = std::make_shared<UploadTaskCore>(handle, *this);
    // The size is known up front, so the total is right before the first event; with putFile it
    // stays 0 until a snapshot brings it.
    core->current.totalBytes = data.size();
    startUpload(core, QStringLiteral("putData"), withEntry(uploadArguments(handle, *this, metadata), "data", Value(data)));
    return UploadTask(core);
}

UploadTaskEvents* UploadTask::events() const
{
    return &m_core->events;
}

QMetaObject::Connection UploadTask::onSnapshot(QObject* context, std::function<void(const TaskSnapshot&)> callback) const
{
    if (m_core->finished) {
        // A finished task signals nothing more, so its stored snapshot is queued to the context.
        // The callback therefore does not run inside this call, and the returned connection is an
        // empty one.
        QMetaObject::invokeMethod(context, [callback = std::move(callback), snapshot = m_core->current]() {
            callback(snapshot);
        }, Qt::QueuedConnection);
        return {};
    }
    // Earlier snapshots are not replayed; snapshot() gives the present state.
    return QObject::connect(&m_core->events, &UploadTaskEvents::snapshotReceived, context, std::move(callback));
}

TaskSnapshot UploadTask::snapshot() const
{
    return m_core->current;
}

bool UploadTask::isFinished() const
{
    return m_core->finished;
}

QCoro::Task<bool> UploadTask::cancel() const
{
    // Passes the shared core and not this object, so a temporary UploadTask may be gone before the
    // reply arrives.
    return requestCancel(m_core);
}

QCoro::Task<TaskSnapshot> UploadTask::result() const
{
    return awaitResult(m_core);
}

} // namespace kv::cloud
