/*
 * Answers from memory where it can and otherwise queues one decode per key. thumbnail() turns the
 * path into an identity and that into a key, then tries the pictures, the failures and the pending
 * keys in that order. startDecodes() takes requests from the back of the list while a decoder is
 * free; the watcher brings each result back to the cache's thread, where finishDecode() files and
 * announces it. A key stays in m_requested from queueing until its decode ends or the request is
 * dropped, so that set and the waiting list must change together.
 */
#include "core/widgets/local_thumbnail_cache.h"

#include "core/images/tile_thumbnails.h"
#include "core/logging/log_categories.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <utility>

namespace kv::core {
namespace {

constexpr qsizetype kSharedCacheBytes = 64 * 1024 * 1024;
constexpr int kSharedDecoders = 1;
constexpr int kRememberedFailures = 4096;
// The tiles of a few screens in a few views: the looks are kept to spare repaints a call each,
// not per file of a project, whose grid would then grow as it is scrolled through.
constexpr int kRememberedFiles = 2048;
// Beyond this many waiting requests the oldest are dropped; they come back when painted again.
constexpr size_t kMaxWaiting = 512;

// Runs on a pool thread with copies of its arguments. A standard exception ends here as a null
// image, which finishDecode() counts as a failure.
QImage makeThumbnail(const QString& path, QSize pixelSize, Qt::AspectRatioMode mode,
                     const images::SharedThumbnails& shared)
{
    try {
        return images::tileThumbnail(path, pixelSize, mode, shared);
    } catch (const std::exception& error) {
        qCDebug(lcImages).noquote() << "🖼️" << error.what();
        return {};
    }
}

QString cacheKey(const QString& fileIdentity, QSize pixelSize, Qt::AspectRatioMode mode)
{
    // The identity is appended after the last arg(), since a "%1" in a file's path would otherwise
    // be taken for a place marker.
    return QStringLiteral("%1x%2 %3 ").arg(pixelSize.width()).arg(pixelSize.height()).arg(int(mode)) + fileIdentity;
}

} // namespace

LocalThumbnailCache& LocalThumbnailCache::instance()
{
    // Never deleted, so its destructor does not run as the program ends.
    static auto* cache = new LocalThumbnailCache(kSharedCacheBytes, kSharedDecoders);
    return *cache;
}

LocalThumbnailCache::LocalThumbnailCache(qsizetype maxBytes, int decoders, QString sharedRoot, Clock clock,
                                         QObject* parent)
    : QObject(parent)
    , m_shared(std::move(sharedRoot))
    , m_clock(std::move(clock))
    , m_stamps(kRememberedFiles)
    , m_images(maxBytes)
    , m_failed(kRememberedFailures)
    , m_decoders(std::max(1, decoders))
{
    // The same bound as m_decoding, so a request handed to the pool finds a free thread and does
    // not queue there, where it could no longer be withdrawn.
    m_pool.setMaxThreadCount(m_decoders);
}

LocalThumbnailCache::~LocalThumbnailCache()
{
    m_pool.waitForDone();
}

LocalThumbnailCache::Status LocalThumbnailCache::thumbnail(const QString& path, QSize pixelSize,
                                                           Qt::AspectRatioMode mode, QImage* out, const QObject* asker)
{
    if (pixelSize.isEmpty())
        return Status::Failed;
    const QString identity = fileIdentity(path);
    // No file: answered at once, without a signal and without an entry among the failures.
    if (identity.isEmpty())
        return Status::Failed;
    const QString key = cacheKey(identity, pixelSize, mode);
    if (const QImage* hit = m_images.object(key)) {
        *out = *hit;
        return Status::Ready;
    }
    // The key holds modification time and size, so a file that changes gets a new key and a new
    // try.
    if (m_failed.contains(key))
        return Status::Failed;
    if (m_requested.contains(key)) {
        noteAsker(key, asker);
    } else {
        m_requested.insert(key);
        m_waiting.push_back(Request{key, path, pixelSize, mode, {asker}});
        if (m_waiting.size() > kMaxWaiting) {
            // The key must go with the request, or later asks would count as pending while nothing
            // decodes them.
            m_requested.remove(m_waiting.front().key);
            m_waiting.pop_front();
        }
        startDecodes();
    }
    return Status::Loading;
}

// Looking at the file on every paint would cost a call to the file system per tile in view, a
// round trip each on a network share.
QString LocalThumbnailCache::fileIdentity(const QString& path)
{
    const auto now = m_clock();
    if (const FileStamp* stamp = m_stamps.object(path); stamp && now - stamp->lookedAt < kRecheckInterval)
        return stamp->identity;
    const QFileInfo file(path);
    QString identity = file.isFile()
                           ? QStringLiteral("%1 %2 ").arg(file.lastModified().toMSecsSinceEpoch()).arg(file.size())
                                 + file.absoluteFilePath()
                           : QString();
    // A missing file is stamped too, so it is not looked for again on every paint.
    m_stamps.insert(path, new FileStamp{identity, now});
    return identity;
}

// A request that is already decoding has left the list, so nothing is noted for it.
void LocalThumbnailCache::noteAsker(const QString& key, const QObject* asker)
{
    // Newest at the back, where a view's repeated asks find theirs soonest.
    const auto waiting = std::find_if(m_waiting.rbegin(), m_waiting.rend(),
                                      [&key](const Request& request) { return request.key == key; });
    if (waiting != m_waiting.rend() && !waiting->askers.contains(asker))
        waiting->askers.append(asker);
}

void LocalThumbnailCache::withdraw(const QObject* asker)
{
    // Null stands for all who asked without a name; going on would remove their requests.
    if (!asker)
        return;
    for (Request& request : m_waiting)
        request.askers.removeAll(asker);
    std::erase_if(m_waiting, [this](const Request& request) {
        if (!request.askers.isEmpty())
            return false;
        // Freed in the same pass, so that the next paint can queue this key again.
        m_requested.remove(request.key);
        return true;
    });
}

void LocalThumbnailCache::clear()
{
    // Waiting and running requests are left alone; their results are filed as they arrive.
    m_images.clear();
    m_failed.clear();
    m_stamps.clear();
}

void LocalThumbnailCache::startDecodes()
{
    while (m_decoding < m_decoders && !m_waiting.empty()) {
        // A copy, as pop_back() destroys the original and the lambda needs it later.
        const Request request = m_waiting.back();
        m_waiting.pop_back();
        ++m_decoding;
        auto* watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, request] {
            watcher->deleteLater();
            // The decoder is freed before the signals go out, since a slot may call thumbnail()
            // and start the next decode from there.
            --m_decoding;
            finishDecode(request, watcher->result());
            startDecodes();
        });
        watcher->setFuture(QtConcurrent::run(&m_pool, makeThumbnail, request.path, request.pixelSize, request.mode, m_shared));
    }
}

void LocalThumbnailCache::finishDecode(const Request& request, const QImage& image)
{
    m_requested.remove(request.key);
    const qsizetype bytes = image.sizeInBytes();
    // QCache discards an object that costs more than the whole cache. Filed as a failure, such a
    // picture is not decoded again at every paint.
    if (!image.isNull() && bytes <= m_images.maxCost()) {
        m_images.insert(request.key, new QImage(image), std::max<qsizetype>(1, bytes));
        Q_EMIT thumbnailReady(request.path);
        return;
    }
    if (!image.isNull())
        qCWarning(lcImages).noquote() << "🖼️ Thumbnail larger than its whole cache:" << request.path;
    else
        qCWarning(lcImages).noquote() << "🖼️ Thumbnail not decoded:" << request.path;
    m_failed.insert(request.key, new bool(true));
    Q_EMIT thumbnailFailed(request.path);
}

} // namespace kv::core
