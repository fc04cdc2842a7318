// Thumbnails of local picture files for the grids and previews of photo selection, albums and
// distribution, at the size they are shown in, made on a small thread pool of its own
// (tile_thumbnails.h: the desktop's shared thumbnail cache first, then the EXIF thumbnail or a
// shrink-on-load decode), and kept in an LRU bounded by bytes, keyed by path, modification time,
// file size and the size asked. A file is looked at again at most every kRecheckInterval, as a
// paint asks for every tile in view: a changed file is made again once it is looked at; a file
// that does not decode is reported once and answered as failed until it changes. Requests made
// while the decoder is busy wait in a bounded list, newest first, so the tiles in view come
// before those scrolled past, and a view withdraws those it scrolled away. One decode runs at a
// time: a large progressive JPEG needs its whole coefficient data in memory while it decodes.
// UI thread.
#pragma once

#include "core/images/shared_thumbnails.h"

#include <QCache>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <deque>
#include <functional>

namespace kv::core {

class LocalThumbnailCache : public QObject {
    Q_OBJECT
public:
    enum class Status { Ready, Loading, Failed };

    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds kRecheckInterval{2};

    // The program's cache, over the desktop's shared thumbnail cache.
    static LocalThumbnailCache& instance();

    // `sharedRoot` is the desktop's "thumbnails" folder.
    LocalThumbnailCache(qsizetype maxBytes, int decoders, QString sharedRoot = images::SharedThumbnails::standardRoot(),
                        Clock clock = std::chrono::steady_clock::now, QObject* parent = nullptr);
    ~LocalThumbnailCache() override;

    // The picture at `path` scaled to fit in `pixelSize` (Qt::KeepAspectRatio) or to cover it
    // (Qt::KeepAspectRatioByExpanding), never enlarged. Ready fills `out`; Loading means a
    // decode is on its way and thumbnailReady() or thumbnailFailed() follows. A view that names
    // itself as `asker` may withdraw what it asked for.
    Status thumbnail(const QString& path, QSize pixelSize, Qt::AspectRatioMode mode, QImage* out,
                     const QObject* asker = nullptr);

    // Drops the waiting requests that only `asker` made, say when its view scrolled those tiles
    // away; what it paints next asks again. Decodes already running go on.
    void withdraw(const QObject* asker);

    qsizetype cachedBytes() const { return m_images.totalCost(); }
    // Requests waiting or decoding.
    qsizetype pendingCount() const { return m_requested.size(); }

    // Forgets the pictures held in memory and what the files looked like, as a new session
    // starts without them.
    void clear();

Q_SIGNALS:
    void thumbnailReady(const QString& path);
    void thumbnailFailed(const QString& path);

private:
    struct Request {
        QString key;
        QString path;
        QSize pixelSize;
        Qt::AspectRatioMode mode;
        QList<const QObject*> askers; // a null one asked without naming itself: never withdrawn
    };

    // What a look at a file found, kept for kRecheckInterval.
    struct FileStamp {
        QString identity; // modification time, size and absolute path; empty for no file
        std::chrono::steady_clock::time_point lookedAt;
    };

    QString fileIdentity(const QString& path);
    void noteAsker(const QString& key, const QObject* asker);
    void startDecodes();
    void finishDecode(const Request& request, const QImage& image);

    images::SharedThumbnails m_shared;
    Clock m_clock;
    QCache<QString, FileStamp> m_stamps; // by path, cost 1 each
    QCache<QString, QImage> m_images;  // cost: bytes
    QCache<QString, bool> m_failed;    // cost: 1 each
    QSet<QString> m_requested;         // waiting or decoding
    std::deque<Request> m_waiting;     // newest at the back
    int m_decoding = 0;
    int m_decoders;
    QThreadPool m_pool;
};

} // namespace kv::core
