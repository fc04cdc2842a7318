// The desktop's shared thumbnail cache (freedesktop.org Thumbnail Managing Standard), so file
// managers and the next session reuse what one session made: a PNG per file and size in
// `<cache>/thumbnails/normal/` (fits 128 × 128) or `large/` (fits 256 × 256), named by the MD5 of
// the file's URI, carrying the URI and the file's modification time. A thumbnail whose time
// differs from the file's is stale. Reading and writing are safe on any thread; writes go through
// a temporary name in the same folder, so a reader never sees half a file.
#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QString>

namespace kv::core::images {

enum class ThumbnailFlavor { Normal, Large };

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
    QString m_root;
};

} // namespace kv::core::images
