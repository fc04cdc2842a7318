// One upload, run on a worker thread: copies a local file or bytes into a temporary file in
// chunks, reporting progress, then moves it into place. A cancel or a failure removes the
// temporary file, so nothing is left behind.
#pragma once

#include "object_store.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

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

// Called on the worker thread after every chunk with the bytes written so far and the total.
using UploadProgress = std::function<void(qint64 transferred, qint64 total)>;

// Throws StorageError: "canceled" once cancel is seen, "quota-exceeded" when the disk is full,
// "invalid-argument" for bad names, "unknown" for an unreadable source or a failed write.
storage_wire::ObjectMetadata runUpload(ObjectStore& store, const UploadRequest& request,
                                       const std::atomic<bool>& cancel, const UploadProgress& progress);

} // namespace kv::file_storage
