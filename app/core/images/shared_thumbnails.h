// The desktop's shared thumbnail cache (freedesktop.org Thumbnail Managing Standard), so file
// managers and the next session reuse what one session made: a PNG per file and size in
// `<cache>/thumbnails/normal/` (fits 128 × 128) or `large/` (fits 256 × 256), named by the MD5 of
// the file's URI, carrying the URI and the file's modification time. A thumbnail whose time
// differs from the file's is stale. Reading and writing are safe on any thread; writes go through
// a temporary name in the same folder, so a reader never sees half a file.
//
// Others may plant things there, so the cache is used only where it is the user's own
// (own_folder.h): "thumbnails" and its flavor folder real folders of the user that no one else
// can write. Otherwise nothing is read or written there and tiles are made without the cache. A
// thumbnail is read only from a regular file of at most kMaxThumbnailFileBytes, as a PNG.
#pragma once

#include "core/utils/own_folder.h"

#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <optional>

namespace kv::core::images {

enum class ThumbnailFlavor { Normal, Large };

// Far above what a thumbnail of 256 × 256 pixels needs.
inline constexpr qint64 kMaxThumbnailFileBytes = 2 * 1024 * 1024;

// The side of the square a thumbnail of this flavor fits in: 128 or 256 pixels.
int flavorPixels(ThumbnailFlavor flavor);

class SharedThumbnails {
public:
    // `root` is the "thumbnails" folder itself.
    explicit SharedThumbnails(QString root);

    // `$XDG_CACHE_HOME/thumbnails`, or `~/.cache/thumbnails` when that is not set.
    static QString standardRoot();

    // "file://" and the percent-encoded absolute path, as every program of the desktop names it.
    static QByteArray fileUri(const QString& absolutePath);

    QString thumbnailPath(const QString& absolutePath, ThumbnailFlavor flavor) const;

    // The stored thumbnail of `file`; null when there is none, it is stale, or it does not read
    // as a thumbnail of that file and flavor.
    QImage find(const QFileInfo& file, ThumbnailFlavor flavor) const;

    // Stores `thumbnail` for `file`; false (and logged) when the cache cannot be written.
    bool store(const QFileInfo& file, ThumbnailFlavor flavor, const QImage& thumbnail) const;

    // Files inside the cache itself are never thumbnailed into it.
    bool holds(const QString& absolutePath) const;

private:
    std::optional<OwnFolder> openFolder(ThumbnailFlavor flavor, OwnFolder::Missing missing) const;

    QString m_root;
};

} // namespace kv::core::images
