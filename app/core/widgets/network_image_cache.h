// Pictures named by URL (project pictures, avatars), fetched once, decoded at the size they
// are shown in off the UI thread, and kept in a bounded cache. Only loopback addresses are
// fetched; any other address reads as a failed picture. A screen that shows many small pictures
// at one size (a grid of thumbnails) keeps a cache of its own that holds only those, a few
// screenfuls of them, and frees them with the screen.
#pragma once

#include <QCache>
#include <QHash>
#include <QList>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

class QNetworkAccessManager;

namespace kv::core {

class NetworkImageCache : public QObject {
    Q_OBJECT
public:
    struct Limits {
        // Fetched bytes kept to decode again at another size. With none, a fetch is decoded
        // at once at the sizes asked for meanwhile, and its bytes are freed.
        int encodedBytes = 32 * 1024 * 1024;
        int decodedPixels = 16 * 1024 * 1024;
    };

    // The shared cache, with the default limits.
    static NetworkImageCache& instance();

    explicit NetworkImageCache(Limits limits, QObject* parent = nullptr);

    enum class Status { Ready, Loading, Failed };

    // The picture at `url` scaled to cover `pixelSize` and cropped to it. When it is not ready
    // yet a load starts and imageReady() follows.
    Status image(const QString& url, QSize pixelSize, QImage* out);

    // Why the picture at `url` did not load, as the log may show it (no URL query in it); empty
    // unless image() answers Failed.
    QString failure(const QString& url) const;

    static bool isFetchable(const QString& url);
    // The built-in studio picture at that size, cropped to fill.
    static QImage studioPicture(QSize pixelSize);
    static QImage coverCrop(const QImage& source, QSize pixelSize);

    // Pictures beyond the new limit are dropped, the least recently used first.
    void setDecodedPixelLimit(int pixels);
    int decodedPixelLimit() const { return int(m_decoded.maxCost()); }
    // The pixels of the decoded pictures held now.
    int decodedPixels() const { return int(m_decoded.totalCost()); }

Q_SIGNALS:
    void imageReady(const QString& url);

private:
    // Fetches at a time; the rest wait their turn in the order they were asked for.
    static constexpr int kFetchesAtOnce = 6;

    void fetch(const QString& url, QSize pixelSize);
    void startWaitingFetches();
    void startFetch(const QString& url);
    void decode(const QString& url, const QByteArray& bytes, QSize pixelSize);
    static QString key(const QString& url, QSize pixelSize);

    QNetworkAccessManager* m_network;
    QCache<QString, QByteArray> m_encoded;   // fetched bytes by URL
    QCache<QString, QImage> m_decoded;       // decoded pictures by URL and size
    QHash<QString, QList<QSize>> m_fetching; // sizes asked for by URL, while its fetch waits or runs
    QList<QString> m_waiting;                // fetches not started yet, oldest first
    int m_running = 0;
    bool m_startPosted = false;
    QSet<QString> m_decoding;
    QHash<QString, QString> m_failed; // why, by URL
};

} // namespace kv::core
