/*
 * Staging copies the source chunk by chunk into a new temporary file and syncs it; committing
 * hands that file's path to the store and then gives up ownership of it. StagedUpload carries the
 * ownership between the two steps, so a throw on the way deletes the file through its destructor.
 * The cancel flag is polled between chunks and again before each step hands its result on.
 */
#include "upload_job.h"

#include "storage_error.h"

#include "kavisto/channels/error_codes.h"

#include <QBuffer>
#include <QFile>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace kv::file_storage {

namespace {

StorageError writeError(const QFile& file)
{
    if (file.error() == QFileDevice::ResourceError)
        return StorageError(error_code::quotaExceeded, QStringLiteral("the storage disk is full"));
    return StorageError(error_code::unknown, QStringLiteral("cannot write the upload: ") + file.errorString());
}

void throwIfCanceled(const std::atomic<bool>& cancel)
{
    if (cancel.load())
        throw StorageError(error_code::canceled, QStringLiteral("User canceled the upload/download."));
}

} // namespace

StagedUpload::~StagedUpload()
{
    // An empty path means moved from or released: this object then owns no file.
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

StagedUpload stageUpload(const ObjectStore& store, const UploadRequest& request, const std::atomic<bool>& cancel,
                         const UploadProgress& progress)
{
    if (auto error = storage_wire::bucketNameError(request.bucket))
        throw StorageError(error_code::invalidArgument, *error);
    if (auto error = storage_wire::objectPathError(request.path))
        throw StorageError(error_code::invalidArgument, *error);

    std::unique_ptr<QIODevice> source;
    if (request.localPath) {
        auto file = std::make_unique<QFile>(*request.localPath);
        if (!file->open(QIODevice::ReadOnly))
            throw StorageError(error_code::unknown,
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
    // A negative count means the free space is unknown. The copy then goes ahead, and a full disk
    // shows up as a write error.
    if (available >= 0 && available < total)
        throw StorageError(error_code::quotaExceeded, QStringLiteral("not enough free space for the upload"));

    // Owns the path before the file is written, so a later throw removes it. The QFile below is
    // declared after it and is therefore closed before the removal.
    StagedUpload staged(store.newTemporaryPath());
    QFile out(staged.path());
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw writeError(out);

    qint64 transferred = 0;
    QByteArray chunk;
    while (true) {
        throwIfCanceled(cancel);
        chunk = source->read(kUploadChunkBytes);
        // An empty read means the end or an error; atEnd() tells them apart.
        if (chunk.isEmpty()) {
            if (!source->atEnd())
                throw StorageError(error_code::unknown, QStringLiteral("cannot read the upload's source: ") + source->errorString());
            break;
        }
        if (out.write(chunk) != chunk.size())
            throw writeError(out);
        transferred += chunk.size();
        // A source that grows during the copy can pass the size taken at the start. With a total
        // of 300000 and 310000 bytes found, the reports are 262144 of 300000, then 310000 of
        // 310000.
        progress(transferred, std::max(total, transferred));
    }
    // The bytes reach the disk here, on the worker, before the commit gives them their name:
    // a crash never leaves a renamed but empty or partial file, and the store's thread does not
    // wait for the disk.
    if (!out.flush())
        throw writeError(out);
    // Needs the open handle, so it comes before close().
    if (::fsync(out.handle()) != 0)
        throw StorageError(error_code::unknown,
                           QStringLiteral("cannot write the upload to disk: ") + QString::fromLocal8Bit(std::strerror(errno)));
    out.close();
    // close() returns nothing; a failure in it shows only here.
    if (out.error() != QFileDevice::NoError)
        throw writeError(out);
    throwIfCanceled(cancel);
    return staged;
}

storage_wire::ObjectMetadata commitUpload(ObjectStore& store, const UploadRequest& request, StagedUpload& staged,
                                          const std::atomic<bool>& cancel)
{
    // The last look at the flag: once the commit starts, a cancel has no effect.
    throwIfCanceled(cancel);
    auto metadata = store.commit(request.bucket, request.path, staged.path(), request.contentType, request.customMetadata);
    // Only after the commit returned: if it throws, staged still owns the path and its destructor
    // cleans up.
    staged.release();
    return metadata;
}

} // namespace kv::file_storage
