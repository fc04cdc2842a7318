// One upload in two steps: staging copies a local file or bytes into a temporary file in chunks on
// a worker thread, reporting progress, and syncs it to disk; committing moves it into place on the
// store's thread. A cancel or a failure removes the temporary file, so nothing is left behind.
#pragma once

#include "object_store.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

namespace kv::file_storage {

inline constexpr qint64 kUploadChunkBytes = 256 * 1024;

struct UploadRequest {
    QString bucket;
    QString path;
    // A local file, or else the bytes.
    std::optional<QString> localPath;
    QByteArray data;
    QString contentType;
    QMap<QString, QString> customMetadata;
};

// A finished copy in the uploads folder; its file is removed unless a commit moved it.
class StagedUpload {
public:
    explicit StagedUpload(QString path) : m_path(std::move(path)) {}
    ~StagedUpload();
    StagedUpload(StagedUpload&& other) noexcept : m_path(std::exchange(other.m_path, {})) {}
    StagedUpload& operator=(StagedUpload&&) = delete;
    StagedUpload(const StagedUpload&) = delete;
    StagedUpload& operator=(const StagedUpload&) = delete;

    const QString& path() const { return m_path; }
    // The file has been moved into place.
    void release() { m_path.clear(); }

private:
    QString m_path;
};

// Called on the worker thread after every chunk with the bytes written so far and the total.
using UploadProgress = std::function<void(qint64 transferred, qint64 total)>;

// Runs on any thread; uses only the store's uploads folder. Throws StorageError: "canceled" once
// cancel is seen, "quota-exceeded" when the disk is full, "invalid-argument" for bad names,
// "unknown" for an unreadable source or a failed write.
StagedUpload stageUpload(const ObjectStore& store, const UploadRequest& request, const std::atomic<bool>& cancel,
                         const UploadProgress& progress);

// Runs on the store's thread: a cancel that came in the meantime still wins.
storage_wire::ObjectMetadata commitUpload(ObjectStore& store, const UploadRequest& request, StagedUpload& staged,
                                          const std::atomic<bool>& cancel);

} // namespace kv::file_storage
