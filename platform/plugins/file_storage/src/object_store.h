// The buckets on disk: objects as files under <root>/storage/<bucket>/<path>, their metadata
// (size, content type, custom metadata, download token, times) in <root>/storage.sqlite.
// Every call blocks; one thread at a time uses a store (the plug-in's store thread). The download
// server reads the same metadata through its own read-only connections.
#pragma once

#include "kavisto/channels/storage_types.h"

#include <QString>

#include <functional>
#include <optional>

struct sqlite3;

namespace kv::file_storage {

struct StoredObject {
    storage_wire::ObjectMetadata metadata;
    QString token;
    QString filePath;
};

// Where an object's file lives under a data root; the names must have been checked.
QString objectFilePath(const QString& root, const QString& bucket, const QString& path);

class ObjectStore {
public:
    // Opens or creates the folders and the metadata tables, then brings files and rows back in
    // line after a run that ended inside a commit: a replacement whose file is in place gets its
    // recorded metadata, one whose file is not is dropped; a file with no row is removed, a row
    // is corrected to its file's size. Throws StorageError "unknown".
    explicit ObjectStore(const QString& root);
    ~ObjectStore();
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    const QString& root() const { return m_root; }
    // Where uploads write before they are renamed into place; outside every bucket. This and
    // newTemporaryPath() may be used from any thread.
    const QString& uploadsFolder() const { return m_uploadsFolder; }
    QString newTemporaryPath() const;

    // Bad names throw "invalid-argument"; a missing object gives none.
    std::optional<StoredObject> find(const QString& bucket, const QString& path) const;
    // As find, but a missing object throws "object-not-found".
    StoredObject get(const QString& bucket, const QString& path) const;
    // Moves the finished temporary file, already synced to disk, into place and records it; an
    // object already there is replaced and keeps its download token and creation time. The new
    // metadata is recorded as pending first and becomes the object's once the file is in place,
    // so an end of the process at any step leaves either the old object or the new one whole.
    storage_wire::ObjectMetadata commit(const QString& bucket, const QString& path, const QString& temporaryPath,
                                        const QString& contentType, const QMap<QString, QString>& customMetadata);
    void remove(const QString& bucket, const QString& path);
    // The objects and sub-folders directly below path ("" for the bucket's top level).
    storage_wire::ListResult list(const QString& bucket, const QString& path) const;

    // The steps of a commit after which a test may stop it by throwing from the hook, leaving the
    // store as an end of the process at that moment would.
    enum class CommitStep { pendingRecorded, fileMoved };
    void setCommitHookForTesting(std::function<void(CommitStep)> hook) { m_commitHook = std::move(hook); }

private:
    QString checkedFilePath(const QString& bucket, const QString& path) const;
    void execute(const char* sql) const;
    bool hasObjectsTable() const;
    void reconcile();
    void finishPendingMoves();
    // Makes the pending record of an object its record, or drops it.
    void applyPendingMove(const QString& bucket, const QString& path);
    void dropPendingMove(const QString& bucket, const QString& path);
    void reachedStep(CommitStep step) const;
    void removeEmptyFolders(const QString& bucket, const QString& filePath) const;

    QString m_root;
    QString m_storageFolder;
    QString m_uploadsFolder;
    sqlite3* m_db = nullptr;
    std::function<void(CommitStep)> m_commitHook;
};

} // namespace kv::file_storage
