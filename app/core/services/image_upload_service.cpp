/*
 * Uploads page images and their thumbnails to cloud storage and returns download URLs. The public
 * coroutines are thin shells: pageImageOf() and thumbnailOf() do the work, and whatever they throw
 * is turned by wrapped() into one AppException with user-ready text, logged and thrown. Both
 * workers check the source file first, then build metadata and a target under albumFolder(), and
 * finish in uploadAndGetUrl(). A thumbnail is first rendered on a worker thread and written to a
 * temporary folder that has to outlive the upload.
 */
#include "core/services/image_upload_service.h"

#include "core/cloud/storage.h"
#include "core/errors/app_exception.h"
#include "core/errors/error_text.h"
#include "core/images/image_decoding.h"
#include "core/images/jpeg_encoding.h"
#include "core/logging/log_categories.h"
#include "core/utils/content_type.h"
#include "core/utils/date_time.h"
#include "core/utils/temporary_folders.h"
#include "core/utils/temporary_items.h"
#include "core/utils/timeout.h"
#include "core/utils/unique_stamp.h"
#include "core/utils/user_file.h"
#include "core/utils/worker.h"
#include "kavisto/channels/error_codes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

namespace kv::core {
namespace {

using namespace std::chrono_literals;

// Bounds the wait for the whole worker job, decoding and encoding included, but not the upload
// that follows.
constexpr auto kThumbnailReadLimit = 30s;
// Both upright sides need at least this many pixels.
constexpr int kMinThumbnailSource = 10;

// These prefixes also serve wrapped() as the mark of a text that has been prefixed already.
const QString kUploadPrefix = QStringLiteral("Failed to upload image: ");
const QString kThumbnailPrefix = QStringLiteral("Failed to generate thumbnail: ");

QString megabytes(qint64 bytes)
{
    // One decimal in units of 1024 * 1024: 12582912 bytes read "12.0".
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1);
}

QString extensionOf(const QString& path)
{
    // Taking the file name first keeps a dot in a folder name from counting. The dot stays in the
    // result: "a.tar.gz" gives ".gz", and a name without a dot gives an empty text.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString contentTypeByExtension(const QString& path)
{
    const QString extension = extensionOf(path).toLower();
    if (extension == QLatin1String(".png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String(".gif"))
        return QStringLiteral("image/gif");
    if (extension == QLatin1String(".bmp"))
        return QStringLiteral("image/bmp");
    if (extension == QLatin1String(".webp"))
        return QStringLiteral("image/webp");
    // JPEG is the answer for .jpg and .jpeg as well as for an unknown or absent extension.
    return QStringLiteral("image/jpeg");
}

// What the bytes are; what the name says only when the bytes say nothing.
QString storedContentType(const QString& path)
{
    const QString sniffed = contentTypeOfFile(path);
    // A file whose bytes are not recognised but which is named "x.webp" is stored as image/webp.
    return sniffed == kOctetStream ? contentTypeByExtension(path) : sniffed;
}

QString fourDigits(qint64 stamp)
{
    // The last four digits, padded with zeros: a stamp ending in 70042 gives "0042".
    return QStringLiteral("%1").arg(stamp % 10000, 4, 10, QLatin1Char('0'));
}

// The file's length, refused when it is no regular file or above the limit before anything is
// read.
qint64 checkedLength(const QString& path, const QString& missing, const QString& tooLarge)
{
    const auto refusal = checkUserFile(path, ImageUploadService::kMaxImageBytes);
    if (!refusal)
        return QFileInfo(path).size();
    // The caller words the two refusals that differ between page images and thumbnails. The other
    // kinds leave the switch and use the message that came with the refusal.
    switch (refusal->kind) {
    case UserFileRefusal::Kind::missing:
        throw AppException(missing);
    case UserFileRefusal::Kind::tooLarge:
        // The caller's text needs a %1, which takes the size in megabytes.
        throw AppException(tooLarge.arg(megabytes(refusal->size)));
    case UserFileRefusal::Kind::notRegular:
    case UserFileRefusal::Kind::unreadable:
        break;
    }
    throw AppException(refusal->message);
}

// Known codes get a fixed sentence. Other codes are shown as "code: message", so the detail is not
// lost.
QString uploadStorageText(const cloud::StorageException& error)
{
    const QString& code = error.code();
    if (code == error_code::unauthorized)
        return QStringLiteral("You are not authorized to upload files. Please check your authentication.");
    if (code == error_code::forbidden)
        return QStringLiteral("Access denied. Please check your permissions.");
    if (code == error_code::objectNotFound)
        return QStringLiteral("Storage location not found. Please check your project configuration.");
    if (code == error_code::quotaExceeded)
        return QStringLiteral("Storage quota exceeded.");
    if (code == error_code::unauthenticated)
        return QStringLiteral("Authentication required. Please sign in again.");
    if (code == error_code::unknown)
        return QStringLiteral("Unknown error occurred. This might be due to network issues or server problems.");
    return code + QStringLiteral(": ") + error.message();
}

// Unlike uploadStorageText(), this has no sentence for objectNotFound or unknown; those come out
// as "code: message".
QString thumbnailStorageText(const cloud::StorageException& error)
{
    const QString& code = error.code();
    if (code == error_code::unauthorized)
        return QStringLiteral("You are not authorized to upload thumbnails. Please check your authentication.");
    if (code == error_code::forbidden)
        return QStringLiteral("Access denied for thumbnail upload. Please check your permissions.");
    if (code == error_code::quotaExceeded)
        return QStringLiteral("Storage quota exceeded.");
    if (code == error_code::unauthenticated)
        return QStringLiteral("Authentication required for thumbnail upload. Please sign in again.");
    return code + QStringLiteral(": ") + error.message();
}

// Storage errors get the text of their code; anything else the prefix, once.
AppException wrapped(const std::exception_ptr& error, const QString& storagePrefix,
                     QString (*storageText)(const cloud::StorageException&), const QString& prefix)
{
    // Rethrowing is how the type behind the exception_ptr is found; the storage handler has to
    // stand before the catch-all.
    try {
        std::rethrow_exception(error);
    } catch (const cloud::StorageException& storage) {
        // Storage errors take storagePrefix instead of prefix: a quota error on a page image reads
        // "Firebase Storage error: Storage quota exceeded."
        return AppException(storagePrefix + storageText(storage));
    } catch (...) {
        const QString text = errorText(error);
        // A text that holds the prefix already is not given a second one. It loses a leading
        // "Exception: " instead, which is 11 characters long.
        if (text.contains(prefix.trimmed()))
            return AppException(text.startsWith(QLatin1String("Exception: ")) ? text.mid(11) : text);
        return AppException(prefix + text);
    }
}

// The parameters are taken by value because the coroutine suspends: its frame then owns them,
// whatever becomes of the caller's objects.
QCoro::Task<QString> uploadAndGetUrl(cloud::StorageReference target, QString localPath, cloud::SettableMetadata metadata,
                                     QString failedState)
{
    const cloud::UploadTask task = target.putFile(localPath, metadata);
    // A local of the coroutine, so it stays alive across the waits below and goes before the task
    // does.
    QObject progressContext;
    // The name is copied into the callback so that it does not refer back to target. The check on
    // totalBytes avoids dividing by zero while the total is not known or the file is empty.
    task.onSnapshot(&progressContext, [name = target.name()](const cloud::TaskSnapshot& s) {
        if (s.totalBytes > 0)
            qCDebug(lcImages).noquote() << "⬆️ " + name + ": "
                                      + QString::number(100.0 * double(s.bytesTransferred) / double(s.totalBytes), 'f', 1)
                                      + "%";
    });
    const cloud::TaskSnapshot done = co_await task.result();
    // The task can end without throwing and still not have succeeded. Asking for the URL makes
    // sense only after success, so other end states become an error naming the state.
    if (done.state != cloud::TaskState::success)
        throw AppException(failedState + cloud::taskStateName(done.state));
    co_return co_await target.getDownloadURL();
}

struct Thumbnail {
    QByteArray jpeg;
    QSize size;
};

// Decode upright, fit inside the square, centre on black. Worker threads only.
Thumbnail makeThumbnail(const QString& path)
{
    // The header is read before the pixels, so a picture that is too small is refused without a
    // full decode.
    images::ImageHeader header;
    try {
        header = images::readImageHeader(path);
    } catch (const images::UndecodableImage&) {
        throw AppException(QStringLiteral("Could not decode image for thumbnail generation"));
    }
    // Sizes from here on are those of the picture as it is seen, after its orientation is applied;
    // using the raw sides would swap width and height for a picture turned by 90 degrees.
    const QSize upright = header.uprightSize();
    if (upright.width() < kMinThumbnailSource || upright.height() < kMinThumbnailSource)
        throw AppException(QStringLiteral("Image too small for thumbnail generation: %1x%2")
                               .arg(upright.width())
                               .arg(upright.height()));
    const int side = ImageUploadService::kThumbnailSide;
    // The longer side sets the scale: 4000 x 3000 gives 0.075 and a fitted size of 300 x 225. A
    // smaller picture is scaled up, so 100 x 50 becomes 300 x 150.
    const double scale = double(side) / std::max(upright.width(), upright.height());
    // The clamp matters for very long pictures: 10000 x 10 scales to a height of 0.3, which rounds
    // to 0 and is raised to 1.
    const QSize fitted(std::clamp(int(std::lround(upright.width() * scale)), 1, side),
                       std::clamp(int(std::lround(upright.height() * scale)), 1, side));
    vips::VImage image;
    try {
        image = images::decodeUpright(header, fitted, VIPS_KERNEL_CUBIC);
    } catch (const images::UndecodableImage&) {
        throw AppException(QStringLiteral("Could not decode image for thumbnail generation"));
    }
    if (image.width() <= 0 || image.height() <= 0)
        throw AppException(QStringLiteral("Failed to create thumbnail - invalid dimensions"));
    // Integer halves put an odd spare pixel at the right or bottom: a height of 225 leaves 75
    // rows, 37 above and 38 below.
    image = image.embed((side - image.width()) / 2, (side - image.height()) / 2, side, side,
                        vips::VImage::option()->set("extend", VIPS_EXTEND_BLACK));
    return Thumbnail{images::encodeJpeg(image, ImageUploadService::kThumbnailQuality), QSize(side, side)};
}

QCoro::Task<QString> thumbnailOf(QString albumId, QString filePath, QString projectId)
{
    // Done before the worker starts, so a missing or oversized file fails without decoding. The
    // length is also recorded in the metadata.
    const qint64 sourceLength =
        checkedLength(filePath, QStringLiteral("Image file does not exist for thumbnail generation"),
                      QStringLiteral("File too large for thumbnail generation: %1MB"));
    // Both lambdas hold their own copy of the path, so the worker's job does not depend on this
    // coroutine's frame.
    const Thumbnail thumbnail = co_await withTimeout<Thumbnail>(
        [filePath] { return onWorker([filePath] { return makeThumbnail(filePath); }); },
        kThumbnailReadLimit, QStringLiteral("Image read timeout"));
    // One stamp names both the local file and the stored object.
    const qint64 stamp = nextUniqueMillis();
    // Removed with its folder on every path, or at the program's end when the upload never ends.
    TemporaryItems leftovers;
    QString folder;
    try {
        // The folder is registered with leftovers as it is made. leftovers is a local declared
        // before the upload, so the file is still there while putFile() reads it.
        folder = leftovers.addNewFolder(QDir::tempPath(), TemporaryFolderKind::thumbnail);
    } catch (const std::runtime_error&) {
        throw AppException(QStringLiteral("Failed to create thumbnail file"));
    }
    const QString localPath = QDir(folder).filePath(QStringLiteral("thumbnail_%1_%2.jpg").arg(stamp).arg(fourDigits(stamp)));
    // A value here is a failure; its own text is dropped for the general one.
    if (const std::optional<QString> failure = writeTemporaryCopy(localPath, thumbnail.jpeg))
        throw AppException(QStringLiteral("Failed to create thumbnail file"));
    // Measured on disk rather than taken from the byte array, so the check and the metadata
    // describe the file that is uploaded.
    const qint64 thumbnailLength = QFileInfo(localPath).size();
    if (thumbnailLength <= 0)
        throw AppException(QStringLiteral("Thumbnail file is empty"));

    cloud::SettableMetadata metadata;
    metadata.contentType = QStringLiteral("image/jpeg");
    metadata.customMetadata = {
        {QStringLiteral("uploadedAt"), DateTime::now().toIsoString()},
        {QStringLiteral("type"), QStringLiteral("thumbnail")},
        {QStringLiteral("originalFile"), QFileInfo(filePath).fileName()},
        {QStringLiteral("originalSize"), QString::number(sourceLength)},
        {QStringLiteral("thumbnailSize"), QString::number(thumbnailLength)},
        {QStringLiteral("dimensions"),
         QStringLiteral("%1x%2").arg(thumbnail.size.width()).arg(thumbnail.size.height())},
    };
    const cloud::StorageReference target = cloud::Storage::instance().ref(
        ImageUploadService::albumFolder(projectId, albumId) + QStringLiteral("thumbnails/thumb_%1_%2.jpg").arg(stamp).arg(fourDigits(stamp)));
    const QString url = co_await uploadAndGetUrl(target, localPath, metadata,
                                                 QStringLiteral("Thumbnail upload failed with state: "));
    // The upload has finished by now; this refuses an answer the caller could not use as a web
    // address.
    if (url.isEmpty() || !url.startsWith(QLatin1String("http")))
        throw AppException(QStringLiteral("Invalid thumbnail download URL received"));
    co_return url;
}

QCoro::Task<QString> pageImageOf(QString albumId, QString filePath, QString projectId, std::optional<QString> fileName)
{
    const qint64 length = checkedLength(filePath, QStringLiteral("Image file does not exist"),
                                        QStringLiteral("File too large: %1MB. Maximum size is 10MB."));
    // A given name is used as it stands, with no extension added. Otherwise the source's extension
    // is kept in its own letter case, so "photo.PNG" ends in ".PNG". value_or() evaluates its
    // argument either way, so a stamp is used up even when a name was given.
    const QString name =
        fileName.value_or(QStringLiteral("image_") + QString::number(nextUniqueMillis()) + extensionOf(filePath));
    cloud::SettableMetadata metadata;
    metadata.contentType = storedContentType(filePath);
    metadata.customMetadata = {
        {QStringLiteral("uploadedAt"), DateTime::now().toIsoString()},
        {QStringLiteral("originalName"), QFileInfo(filePath).fileName()},
        {QStringLiteral("fileSize"), QString::number(length)},
    };
    const cloud::StorageReference target =
        cloud::Storage::instance().ref(ImageUploadService::albumFolder(projectId, albumId) + QStringLiteral("pages/") + name);
    // The user's own file is uploaded directly, with no temporary copy, so it has to stay in place
    // until the upload ends.
    co_return co_await uploadAndGetUrl(target, filePath, metadata, QStringLiteral("Upload failed with state: "));
}

} // namespace

QCoro::Task<QString> ImageUploadService::uploadImage(QString albumId, QString filePath, QString projectId,
                                                     std::optional<QString> fileName)
{
    // The exception is carried out of the handler as a pointer because wrapped() needs one to find
    // its type. Success leaves through co_return, so the lines after the handler run for failures
    // alone.
    std::exception_ptr failure;
    try {
        co_return co_await pageImageOf(albumId, filePath, projectId, fileName);
    } catch (...) {
        failure = std::current_exception();
    }
    const AppException error = wrapped(failure, QStringLiteral("Firebase Storage error: "), &uploadStorageText, kUploadPrefix);
    qCWarning(lcImages).noquote() << "❌ " + error.message();
    throw error;
}

QCoro::Task<QString> ImageUploadService::generateThumbnail(QString albumId, QString filePath, QString projectId)
{
    std::exception_ptr failure;
    try {
        co_return co_await thumbnailOf(albumId, filePath, projectId);
    } catch (...) {
        failure = std::current_exception();
    }
    // Same route as uploadImage(), with the thumbnail's own prefixes and storage texts. The
    // time-out and the decoding errors of thumbnailOf() also pass through here.
    const AppException error =
        wrapped(failure, QStringLiteral("Firebase Storage error (thumbnail): "), &thumbnailStorageText, kThumbnailPrefix);
    qCWarning(lcImages).noquote() << "❌ " + error.message();
    throw error;
}

QCoro::Task<void> ImageUploadService::deleteImage(QString downloadUrl)
{
    std::exception_ptr failure;
    try {
        // Resolving the URL is inside the try too, so an address that cannot be resolved is
        // reported like a failed deletion.
        co_await cloud::Storage::instance().refFromURL(downloadUrl).remove();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Storage errors get no special wording here; errorText() supplies the detail for whatever was
    // thrown.
    throw AppException(QStringLiteral("Failed to delete image: ") + errorText(failure));
}

qint64 ImageUploadService::getImageFileSize(const QString& filePath)
{
    const QFileInfo info(filePath);
    // A folder is refused as well as a missing path. This is a plain std::runtime_error, not the
    // AppException the coroutines above throw.
    if (!info.exists() || !info.isFile())
        throw std::runtime_error("Cannot read the length of " + filePath.toStdString());
    return info.size();
}

bool ImageUploadService::isValidImageFile(const QString& filePath)
{
    static const QStringList extensions{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                        QStringLiteral(".gif"), QStringLiteral(".bmp"), QStringLiteral(".webp")};
    // The extensions are listed with their dot in lower case, matching what extensionOf() returns
    // once lowered. A name without a dot gives an empty text, which is not in the list.
    return extensions.contains(extensionOf(filePath).toLower());
}

QString ImageUploadService::albumFolder(const QString& projectId, const QString& albumId)
{
    // Ends in "/" because callers append "pages/" or "thumbnails/" directly. The ids are inserted
    // unchanged, so changing this layout changes where new objects are stored.
    return QStringLiteral("projects/") + projectId + QStringLiteral("/albums/") + albumId + QLatin1Char('/');
}

} // namespace kv::core
