// Thumbnails of local picture files for the grids and previews of photo selection, albums and
// distribution. Each is decoded at the size it is shown in (QImageReader's scaled read, upright
// by EXIF) on a small thread pool of its own, and kept in an LRU bounded by bytes, keyed by
// path, modification time, file size and the size asked. A changed file is decoded again; a file
// that does not decode is reported once and answered as failed until it changes. Requests made
// while the decoders are busy wait in a bounded list, newest first, so the tiles in view come
// before those scrolled past. UI thread.
#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <deque>

namespace kv::core {

class LocalThumbnailCache : public QObject {
    Q_OBJECT
public:
    enum class Status { Ready, Loading, Failed };

    // The program's cache: 64 MiB of pictures, two decoders.
    static LocalThumbnailCache& instance();

    LocalThumbnailCache(qsizetype maxBytes, int decoders, QObject* parent = nullptr);
    ~LocalThumbnailCache() override;

    // The picture at `path` scaled to fit in `pixelSize` (Qt::KeepAspectRatio) or to cover it
    // (Qt::KeepAspectRatioByExpanding), never enlarged. Ready fills `out`; Loading means a
    // decode is on its way and thumbnailReady() or thumbnailFailed() follows.
    Status thumbnail(const QString& path, QSize pixelSize, Qt::AspectRatioMode mode, QImage* out);

    qsizetype cachedBytes() const { return m_images.totalCost(); }

Q_SIGNALS:
    void thumbnailReady(const QString& path);
    void thumbnailFailed(const QString& path);

private:
    struct Request {
        QString key;
        QString path;
        QSize pixelSize;
        Qt::AspectRatioMode mode;
    };

    void startDecodes();
    void finishDecode(const Request& request, const QImage& image);

    QCache<QString, QImage> m_images;  // cost: bytes
    QCache<QString, bool> m_failed;    // cost: 1 each
    QSet<QString> m_requested;         // waiting or decoding
    std::deque<Request> m_waiting;     // newest at the back
    int m_decoding = 0;
    int m_decoders;
    QThreadPool m_pool;
};

} // namespace kv::core
