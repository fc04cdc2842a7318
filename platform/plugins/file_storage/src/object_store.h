// The buckets on disk: objects as files under <root>/storage/<bucket>/<path>, their metadata
// (size, content type, custom metadata, download token, times) in <root>/storage.sqlite.
// Every call blocks; the plug-in runs them off the UI thread. Safe to call from any thread.
#pragma once

#include "kavisto/channels/storage_types.h"

#include <QString>

#include <mutex>
#include <optional>

struct sqlite3;

namespace kv::file_storage {

struct StoredObject {
    storage_wire::ObjectMetadata metadata;
    QString token;
    QString filePath;
};

class ObjectStore {
public:
    // Opens or creates the folders and the metadata table; throws StorageError "unknown".
    explicit ObjectStore(const QString& root);
    ~ObjectStore();
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    const QString& root() const { return m_root; }
    // Where uploads write before they are renamed into place; outside every bucket.
    const QString& uploadsFolder() const { return m_uploadsFolder; }
    QString newTemporaryPath() const;

    // Bad names throw "invalid-argument"; a missing object gives none.
    std::optional<StoredObject> find(const QString& bucket, const QString& path) const;
    // As find, but a missing object throws "object-not-found".
    StoredObject get(const QString& bucket, const QString& path) const;
    // Moves the finished temporary file into place and records it; an object already there
    // is replaced and keeps its download token and creation time.
    storage_wire::ObjectMetadata commit(const QString& bucket, const QString& path, const QString& temporaryPath,
                                        const QString& contentType, const QMap<QString, QString>& customMetadata);
    void remove(const QString& bucket, const QString& path);
    // The objects and sub-folders directly below path ("" for the bucket's top level).
    storage_wire::ListResult list(const QString& bucket, const QString& path) const;

private:
    QString checkedFilePath(const QString& bucket, const QString& path) const;
    void execute(const char* sql) const;
    std::optional<StoredObject> findLocked(const QString& bucket, const QString& path) const;

    QString m_root;
    QString m_storageFolder;
    QString m_uploadsFolder;
    sqlite3* m_db = nullptr;
    mutable std::mutex m_mutex;
};

} // namespace kv::file_storage
