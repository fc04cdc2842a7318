// Stores the images of album pages in file storage: the page image, a 300 x 300 thumbnail of
// it, deletion by download URL, and two file helpers. Objects lie under the album's folder
// projects/<projectId>/albums/<albumId>/ (pages/ and thumbnails/).
//
// Failures are thrown as core::AppException whose message reads as the user is told, e.g.
// "Failed to upload image: Exception: File too large: 12.0MB. Maximum size is 10MB.".
#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace kv::core {

class ImageUploadService {
public:
    ImageUploadService() = delete;

    static constexpr qint64 kMaxImageBytes = 10 * 1024 * 1024;
    static constexpr int kThumbnailSide = 300;
    static constexpr int kThumbnailQuality = 90;

    // The download URL of projects/<projectId>/albums/<albumId>/pages/<name>: `fileName` when
    // given, else "image_<ms><extension>" with a run-wide stamp that never repeats. The content
    // type comes from the file's bytes (by its extension when they say nothing). The file given
    // is never changed.
    static QCoro::Task<QString> uploadImage(QString albumId, QString filePath, QString projectId,
                                            std::optional<QString> fileName = std::nullopt);
    // The download URL of a 300 x 300 JPEG (quality 90) of the picture, upright, fitted inside
    // with black bands, stored as thumbnails/thumb_<ms>_<nnnn>.jpg. The image work runs on a
    // worker thread; its temporary file is removed on every path.
    static QCoro::Task<QString> generateThumbnail(QString albumId, QString filePath, QString projectId);
    // Deletes the object that our download URL names.
    static QCoro::Task<void> deleteImage(QString downloadUrl);
    // The file's length in bytes; throws std::runtime_error when it cannot be read.
    static qint64 getImageFileSize(const QString& filePath);
    // By the extension only: .jpg, .jpeg, .png, .gif, .bmp or .webp in any letter case.
    static bool isValidImageFile(const QString& filePath);

    // "projects/<projectId>/albums/<albumId>/"
    static QString albumFolder(const QString& projectId, const QString& albumId);
};

} // namespace kv::core
