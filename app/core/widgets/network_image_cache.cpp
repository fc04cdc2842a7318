/*
 * Fetches pictures over HTTP from loopback addresses and hands them out cropped to the size asked.
 * image() answers from the decoded pictures or the known failures; otherwise it decodes bytes
 * already held or queues a fetch. Fetches go by URL and collect the sizes wanted meanwhile, while
 * decodes go by URL and size on Qt's global thread pool. imageReady follows a failure as well as a
 * picture, so a view asks image() again to learn which it was.
 */
#include "core/widgets/network_image_cache.h"

#include "core/images/accepted_pictures.h"
#include "core/logging/log_categories.h"
#include "core/utils/logged_urls.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace kv::core {
namespace {

// Runs on a pool thread and touches nothing but its arguments. A null image stands for every kind
// of failure.
QImage decodeCovering(const QByteArray& bytes, QSize pixelSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    const std::unique_ptr<QImageReader> reader = images::acceptedPictureReader(&buffer);
    if (!reader)
        return {};
    const QSize full = reader->size();
    if (full.isValid()) {
        // Shrink while decoding, keeping enough pixels to cover the tile.
        const QSize covering = full.scaled(pixelSize, Qt::KeepAspectRatioByExpanding);
        // Only ever shrinks here; a picture smaller than the tile is read as it is and enlarged by
        // coverCrop().
        if (covering.width() < full.width())
            reader->setScaledSize(covering);
    }
    const QImage image = reader->read();
    return image.isNull() ? QImage() : NetworkImageCache::coverCrop(image, pixelSize);
}

} // namespace

NetworkImageCache& NetworkImageCache::instance()
{
    static NetworkImageCache* cache = new NetworkImageCache(Limits{});
    return *cache;
}

// Encoded bytes may be limited to 0, which keeps none; decoded pictures are counted in pixels,
// with a limit of at least 1.
NetworkImageCache::NetworkImageCache(Limits limits, QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_encoded(std::max(0, limits.encodedBytes))
    , m_decoded(std::max(1, limits.decodedPixels))
{
}

void NetworkImageCache::setDecodedPixelLimit(int pixels)
{
    // Lowering the limit evicts pictures at once until the rest fit.
    m_decoded.setMaxCost(std::max(1, pixels));
}

bool NetworkImageCache::isFetchable(const QString& url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https")))
        return false;
    const QString host = parsed.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QImage NetworkImageCache::coverCrop(const QImage& source, QSize pixelSize)
{
    if (source.isNull() || pixelSize.isEmpty())
        return {};
    // The scaled picture covers the tile and overhangs in one direction at most: 300 by 200 for a
    // tile of 100 by 100 becomes 150 by 100, cut from x = 25, y = 0.
    const QImage scaled = source.scaled(pixelSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const int x = (scaled.width() - pixelSize.width()) / 2;
    const int y = (scaled.height() - pixelSize.height()) / 2;
    return scaled.copy(x, y, pixelSize.width(), pixelSize.height());
}

QImage NetworkImageCache::studioPicture(QSize pixelSize)
{
    // Holds up to 64 sizes, each at cost 1. QCache has no locking, so calls must come from one
    // thread.
    static QCache<QString, QImage> cache(64);
    const QString cacheKey = key(QStringLiteral("studio"), pixelSize);
    if (QImage* hit = cache.object(cacheKey))
        return *hit;
    QImage image = coverCrop(QImage(QStringLiteral(":/assets/images/studio.png")), pixelSize);
    cache.insert(cacheKey, new QImage(image));
    return image;
}

QString NetworkImageCache::key(const QString& url, QSize pixelSize)
{
    return QStringLiteral("%1x%2 ").arg(pixelSize.width()).arg(pixelSize.height()) + url;
}

// Recorded reasons come first; an address that image() refuses is not recorded, so its reason is
// made here. Empty means no failure is known.
QString NetworkImageCache::failure(const QString& url) const
{
    if (const auto known = m_failed.constFind(url); known != m_failed.constEnd())
        return *known;
    if (!isFetchable(url))
        return QStringLiteral("not an address on this machine: ") + urlForLog(url);
    return {};
}

NetworkImageCache::Status NetworkImageCache::image(const QString& url, QSize pixelSize, QImage* out)
{
    // Failures are kept by URL, without the size, so one entry answers for every size.
    if (m_failed.contains(url) || !isFetchable(url))
        return Status::Failed;
    const QString cacheKey = key(url, pixelSize);
    if (QImage* hit = m_decoded.object(cacheKey)) {
        *out = *hit;
        return Status::Ready;
    }
    // Its bytes may be gone already (none kept) while it decodes.
    if (m_decoding.contains(cacheKey))
        return Status::Loading;
    // A further size of a picture whose bytes are still held needs no new request.
    if (const QByteArray* bytes = m_encoded.object(url))
        decode(url, *bytes, pixelSize);
    else
        fetch(url, pixelSize);
    return Status::Loading;
}

void NetworkImageCache::fetch(const QString& url, QSize pixelSize)
{
    const auto known = m_fetching.find(url);
    if (known != m_fetching.end()) {
        // One download serves all sizes: a view asking for 100 by 100 and another for 300 by 200
        // share the request, and each size is decoded from the same bytes.
        if (!known->contains(pixelSize))
            known->append(pixelSize);
        return;
    }
    m_fetching.insert(url, {pixelSize});
    m_waiting.append(url);
    // Asked for while a view paints: a request takes a while to set up, and a screen of them
    // would hold up the frame.
    if (!m_startPosted) {
        // Many pictures asked for in one paint post a single call, which finds them all in
        // m_waiting.
        m_startPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_startPosted = false;
                startWaitingFetches();
            },
            Qt::QueuedConnection);
    }
}

void NetworkImageCache::startWaitingFetches()
{
    // In the order asked. startFetch() raises m_running, which ends the loop at the limit.
    while (m_running < kFetchesAtOnce && !m_waiting.isEmpty())
        startFetch(m_waiting.takeFirst());
}

void NetworkImageCache::startFetch(const QString& url)
{
    ++m_running;
    QNetworkRequest request{QUrl(url)};
    // With this policy the reply waits at each redirect until redirectAllowed() is emitted, so
    // every hop passes the check below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        // A redirect away from this machine is not followed.
        if (!isFetchable(target.toString()))
            reply->abort();
        else
            Q_EMIT reply->redirectAllowed();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        --m_running;
        startWaitingFetches();
        // Taken only now, so sizes added during the download are included; from here on the URL no
        // longer counts as being fetched.
        const QList<QSize> sizes = m_fetching.take(url);
        const QByteArray bytes = reply->readAll();
        // An empty body without a network error is a failure too, as there is nothing to decode.
        if (reply->error() != QNetworkReply::NoError || bytes.isEmpty()) {
            QString why = reply->error() == QNetworkReply::NoError ? QStringLiteral("no bytes")
                                                                    : networkErrorForLog(*reply);
            // Some of Qt's texts name the address, others ("Connection refused") do not.
            if (!why.contains(urlForLog(url)))
                why = urlForLog(url) + QStringLiteral(": ") + why;
            qCWarning(lcImages).noquote() << "🖼️ Picture not loaded:" << why;
            m_failed.insert(url, why);
            Q_EMIT imageReady(url);
            return;
        }
        // The cost is capped at the limit because QCache refuses anything dearer; a body larger
        // than the limit is kept and takes up the whole allowance.
        if (m_encoded.maxCost() > 0)
            m_encoded.insert(url, new QByteArray(bytes), int(std::min<qsizetype>(bytes.size(), m_encoded.maxCost())));
        for (const QSize& size : sizes)
            decode(url, bytes, size);
    });
}

void NetworkImageCache::decode(const QString& url, const QByteArray& bytes, QSize pixelSize)
{
    const QString cacheKey = key(url, pixelSize);
    // A finished fetch may bring a size that is already being decoded; the second decode would
    // only repeat the work.
    if (m_decoding.contains(cacheKey))
        return;
    m_decoding.insert(cacheKey);
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, url, cacheKey] {
        watcher->deleteLater();
        // The key is released and the outcome stored before imageReady, so a view that asks again
        // from its slot meets the new state.
        m_decoding.remove(cacheKey);
        const QImage image = watcher->result();
        if (image.isNull())
            m_failed.insert(url, QStringLiteral("the picture at ") + urlForLog(url) + QStringLiteral(" does not decode"));
        else
            m_decoded.insert(cacheKey, new QImage(image), std::max(1, int(image.width() * image.height())));
        Q_EMIT imageReady(url);
    });
    // Set after connecting, so a quick decode cannot finish unheard. The call holds its own
    // reference to the bytes, which may leave m_encoded meanwhile.
    watcher->setFuture(QtConcurrent::run(decodeCovering, bytes, pixelSize));
}

} // namespace kv::core
