// Pictures named by URL (project pictures, avatars), fetched once, decoded at the size they
// are shown in off the UI thread, and kept in a bounded cache. Only loopback addresses are
// fetched; any other address reads as a failed picture.
#pragma once

#include <QCache>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

namespace kv::core {

class NetworkImageCache : public QObject {
    Q_OBJECT
public:
    static NetworkImageCache& instance();

    enum class Status { Ready, Loading, Failed };

    // The picture at `url` scaled to cover `pixelSize` and cropped to it. When it is not ready
    // yet a load starts and imageReady() follows.
    Status image(const QString& url, QSize pixelSize, QImage* out);

    static bool isFetchable(const QString& url);
    // The built-in studio picture at that size, cropped to fill.
    static QImage studioPicture(QSize pixelSize);
    static QImage coverCrop(const QImage& source, QSize pixelSize);

Q_SIGNALS:
    void imageReady(const QString& url);

private:
    explicit NetworkImageCache(QObject* parent = nullptr);
    void fetch(const QString& url);
    void decode(const QString& url, const QByteArray& bytes, QSize pixelSize);
    static QString key(const QString& url, QSize pixelSize);

    QNetworkAccessManager m_network;
    QCache<QString, QByteArray> m_encoded;   // fetched bytes by URL
    QCache<QString, QImage> m_decoded;       // decoded pictures by URL and size
    QSet<QString> m_fetching;
    QSet<QString> m_decoding;
    QSet<QString> m_failed;
};

} // namespace kv::core
