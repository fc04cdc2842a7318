#include "core/widgets/local_thumbnail_cache.h"

#include "core/images/image_decoding.h"
#include "core/logging/log_categories.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace kv::core {
namespace {

constexpr qsizetype kSharedCacheBytes = 64 * 1024 * 1024;
constexpr int kSharedDecoders = 2;
constexpr int kRememberedFailures = 4096;
// Beyond this many waiting requests the oldest are dropped; they come back when painted again.
constexpr size_t kMaxWaiting = 512;

QImage decodeThumbnail(const QString& path, QSize pixelSize, Qt::AspectRatioMode mode)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid()) {
        if (qint64(stored.width()) * stored.height() > images::kMaxDecodablePixels)
            return {};
        // The scaled read happens before the EXIF transformation, in the stored orientation.
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        const QSize upright = turned ? stored.transposed() : stored;
        const QSize wanted = upright.scaled(pixelSize, mode);
        if (wanted.width() < upright.width() && !wanted.isEmpty())
            reader.setScaledSize(turned ? wanted.transposed() : wanted);
    }
    return reader.read();
}

QString cacheKey(const QFileInfo& file, QSize pixelSize, Qt::AspectRatioMode mode)
{
    return QStringLiteral("%1 %2 %3x%4 %5 ")
               .arg(file.lastModified().toMSecsSinceEpoch())
               .arg(file.size())
               .arg(pixelSize.width())
               .arg(pixelSize.height())
               .arg(int(mode))
        + file.absoluteFilePath();
}

} // namespace

LocalThumbnailCache& LocalThumbnailCache::instance()
{
    static auto* cache = new LocalThumbnailCache(kSharedCacheBytes, kSharedDecoders);
    return *cache;
}

LocalThumbnailCache::LocalThumbnailCache(qsizetype maxBytes, int decoders, QObject* parent)
    : QObject(parent)
    , m_images(maxBytes)
    , m_failed(kRememberedFailures)
    , m_decoders(std::max(1, decoders))
{
    m_pool.setMaxThreadCount(m_decoders);
}

LocalThumbnailCache::~LocalThumbnailCache()
{
    m_pool.waitForDone();
}

LocalThumbnailCache::Status LocalThumbnailCache::thumbnail(const QString& path, QSize pixelSize,
                                                           Qt::AspectRatioMode mode, QImage* out)
{
    const QFileInfo file(path);
    if (!file.isFile() || pixelSize.isEmpty())
        return Status::Failed;
    const QString key = cacheKey(file, pixelSize, mode);
    if (const QImage* hit = m_images.object(key)) {
        *out = *hit;
        return Status::Ready;
    }
    if (m_failed.contains(key))
        return Status::Failed;
    if (!m_requested.contains(key)) {
        m_requested.insert(key);
        m_waiting.push_back(Request{key, path, pixelSize, mode});
        if (m_waiting.size() > kMaxWaiting) {
            m_requested.remove(m_waiting.front().key);
            m_waiting.pop_front();
        }
        startDecodes();
    }
    return Status::Loading;
}

void LocalThumbnailCache::startDecodes()
{
    while (m_decoding < m_decoders && !m_waiting.empty()) {
        const Request request = m_waiting.back();
        m_waiting.pop_back();
        ++m_decoding;
        auto* watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, request] {
            watcher->deleteLater();
            --m_decoding;
            finishDecode(request, watcher->result());
            startDecodes();
        });
        watcher->setFuture(QtConcurrent::run(&m_pool, decodeThumbnail, request.path, request.pixelSize, request.mode));
    }
}

void LocalThumbnailCache::finishDecode(const Request& request, const QImage& image)
{
    m_requested.remove(request.key);
    const qsizetype bytes = image.sizeInBytes();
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
