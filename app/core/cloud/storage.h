// The application's file storage client: references to objects in a bucket, uploads as tasks
// with progress snapshots, download URLs, deletion and folder listing. Everything goes to the
// file_storage plug-in over its channels.
#pragma once

#include "core/cloud/cloud_exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kv::cloud {

// Codes: "object-not-found", "unauthorized", "canceled", "quota-exceeded", "invalid-argument",
// "unknown" (plus the channel's own, such as "unavailable", when the plug-in cannot answer).
// what() reads "[file_storage/<code>] <message>".
class StorageException : public CloudException {
public:
    StorageException(QString code, QString message);
};

enum class TaskState { paused, running, success, canceled, error };
// "paused", "running", "success", "canceled", "error".
QString taskStateName(TaskState state);

struct SettableMetadata {
    // None: guessed from the object's name, else "application/octet-stream".
    std::optional<QString> contentType;
    QMap<QString, QString> customMetadata;
};

struct FullMetadata {
    QString bucket;
    QString fullPath;
    QString name;
    qint64 size = 0;
    QString contentType;
    QMap<QString, QString> customMetadata;
    QDateTime timeCreated;
    QDateTime updated;
};

class StorageReference;
struct ListResult;

class Storage {
public:
    // The bucket of the deployment's cloud options.
    static Storage instance();
    static Storage instanceFor(const QString& bucket);

    const QString& bucket() const { return m_bucket; }
    StorageReference ref(const QString& path = {}) const;
    // Only our own download URLs of this bucket; anything else throws StorageException
    // "invalid-argument".
    StorageReference refFromURL(const QString& url) const;
    // The same, for a URL that is about to be fetched: it must also name the port that this
    // store serves its downloads on (the one in the URL the store gives for that object), so
    // nothing else listening on this machine is ever asked. Throws StorageException
    // "invalid-argument" for another port, and the store's error (e.g. "object-not-found")
    // when it cannot tell.
    QCoro::Task<StorageReference> servedRefFromURL(QString url) const;

private:
    explicit Storage(QString bucket) : m_bucket(std::move(bucket)) {}
    QString m_bucket;
};

class UploadTask;

class StorageReference {
public:
    StorageReference() = default;

    const QString& bucket() const { return m_bucket; }
    // "" for the root.
    const QString& fullPath() const { return m_fullPath; }
    QString name() const;
    // None for the root.
    std::optional<StorageReference> parent() const;
    StorageReference root() const;
    // A relative path; empty segments are dropped ("a//b/" is "a/b").
    StorageReference child(const QString& path) const;

    UploadTask putFile(const QString& localPath, const SettableMetadata& metadata = {}) const;
    UploadTask putData(const QByteArray& data, const SettableMetadata& metadata = {}) const;

    QCoro::Task<QString> getDownloadURL() const;
    QCoro::Task<FullMetadata> getMetadata() const;
    // Deletes the object ("object-not-found" when missing).
    QCoro::Task<void> remove() const;
    // One folder level: the objects and the sub-folders directly below this reference.
    QCoro::Task<ListResult> listAll() const;

    bool operator==(const StorageReference& other) const
    {
        return m_bucket == other.m_bucket && m_fullPath == other.m_fullPath;
    }

private:
    friend class Storage;
    StorageReference(QString bucket, QString fullPath, QString sourceUrl = {});

    QString m_bucket;
    QString m_fullPath;
    // The download URL this reference was made from, sent along so the store checks it again.
    QString m_sourceUrl;
};

struct ListResult {
    std::vector<StorageReference> items;
    std::vector<StorageReference> prefixes;
};

struct TaskSnapshot {
    TaskState state = TaskState::running;
    qint64 bytesTransferred = 0;
    qint64 totalBytes = 0;
    StorageReference ref;
    // Set once the upload succeeded.
    std::optional<FullMetadata> metadata;
};

namespace detail {
class UploadTaskCore;
}

// Emits every snapshot of one upload, in order, on the UI thread; the last one is final
// (success, canceled or error).
class UploadTaskEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void snapshotReceived(const kv::cloud::TaskSnapshot& snapshot);
    void finished();
};

// A running upload. Copies share the same task.
class UploadTask {
public:
    // The signal source for QObject connections.
    UploadTaskEvents* events() const;
    // Calls the callback with every later snapshot while context lives; a finished task
    // delivers its final snapshot (queued) to a late subscriber.
    QMetaObject::Connection onSnapshot(QObject* context, std::function<void(const TaskSnapshot&)> callback) const;

    TaskSnapshot snapshot() const;
    bool isFinished() const;

    // True when the upload was still going and is now canceled (nothing left behind).
    QCoro::Task<bool> cancel() const;
    // The final snapshot on success; throws StorageException ("canceled" after a cancel).
    QCoro::Task<TaskSnapshot> result() const;

private:
    friend class StorageReference;
    explicit UploadTask(std::shared_ptr<detail::UploadTaskCore> core) : m_core(std::move(core)) {}
    std::shared_ptr<detail::UploadTaskCore> m_core;
};

} // namespace kv::cloud

Q_DECLARE_METATYPE(kv::cloud::TaskSnapshot)
