#include "upload_job.h"

#include "storage_error.h"

#include <QBuffer>
#include <QFile>
#include <QStorageInfo>

#include <memory>

namespace kv::file_storage {

namespace {

StorageError writeError(const QFile& file)
{
    if (file.error() == QFileDevice::ResourceError)
        return StorageError(QStringLiteral("quota-exceeded"), QStringLiteral("the storage disk is full"));
    return StorageError(QStringLiteral("unknown"), QStringLiteral("cannot write the upload: ") + file.errorString());
}

// Removes the temporary file unless it was moved into place.
struct TemporaryFileGuard {
    QString path;
    ~TemporaryFileGuard()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

} // namespace

storage_wire::ObjectMetadata runUpload(ObjectStore& store, const UploadRequest& request,
                                       const std::atomic<bool>& cancel, const UploadProgress& progress)
{
    if (auto error = storage_wire::bucketNameError(request.bucket))
        throw StorageError(QStringLiteral("invalid-argument"), *error);
    if (auto error = storage_wire::objectPathError(request.path))
        throw StorageError(QStringLiteral("invalid-argument"), *error);

    std::unique_ptr<QIODevice> source;
    if (request.localPath) {
        auto file = std::make_unique<QFile>(*request.localPath);
        if (!file->open(QIODevice::ReadOnly))
            throw StorageError(QStringLiteral("unknown"),
                               QStringLiteral("cannot read the local file %1: %2").arg(*request.localPath, file->errorString()));
        source = std::move(file);
    } else {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(request.data);
        buffer->open(QIODevice::ReadOnly);
        source = std::move(buffer);
    }
    const qint64 total = source->size();
    const qint64 available = QStorageInfo(store.uploadsFolder()).bytesAvailable();
    if (available >= 0 && available < total)
        throw StorageError(QStringLiteral("quota-exceeded"), QStringLiteral("not enough free space for the upload"));

    TemporaryFileGuard guard{store.newTemporaryPath()};
    QFile out(guard.path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw writeError(out);

    qint64 transferred = 0;
    QByteArray chunk;
    while (true) {
        if (cancel.load())
            throw StorageError(QStringLiteral("canceled"), QStringLiteral("User canceled the upload/download."));
        chunk = source->read(kUploadChunkBytes);
        if (chunk.isEmpty()) {
            if (!source->atEnd())
                throw StorageError(QStringLiteral("unknown"), QStringLiteral("cannot read the upload's source: ") + source->errorString());
            break;
        }
        if (out.write(chunk) != chunk.size())
            throw writeError(out);
        transferred += chunk.size();
        progress(transferred, std::max(total, transferred));
    }
    if (!out.flush())
        throw writeError(out);
    out.close();
    if (out.error() != QFileDevice::NoError)
        throw writeError(out);
    if (cancel.load())
        throw StorageError(QStringLiteral("canceled"), QStringLiteral("User canceled the upload/download."));

    auto metadata = store.commit(request.bucket, request.path, guard.path, request.contentType, request.customMetadata);
    guard.path.clear();
    return metadata;
}

} // namespace kv::file_storage
