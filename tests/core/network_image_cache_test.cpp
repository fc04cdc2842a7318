#include "core/widgets/network_image_cache.h"

#include <QBuffer>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QNetworkReply>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using kv::core::NetworkImageCache;

namespace {

// Pictures on 127.0.0.1: "/picture/<n>" answers a PNG, anything else is missing.
class PictureServer {
public:
    PictureServer()
    {
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        m_server.route(QStringLiteral("/picture/<arg>"), [this](int) {
            ++requests;
            return QHttpServerResponse("image/png", m_png);
        });
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path); }
    bool listening() const { return m_port != 0; }

    int requests = 0;

private:
    QByteArray m_png;
    QHttpServer m_server;
    quint16 m_port = 0;
};

int runningFetches(const NetworkImageCache& cache)
{
    const QList<QNetworkReply*> replies = cache.findChildren<QNetworkReply*>();
    return int(std::count_if(replies.begin(), replies.end(), [](QNetworkReply* r) { return !r->isFinished(); }));
}

TEST(NetworkImageCacheTest, FetchesStartAfterThePaintThatAskedForThemAndOnlyAFewRunAtOnce)
{
    PictureServer server;
    ASSERT_TRUE(server.listening());
    NetworkImageCache cache(NetworkImageCache::Limits{.encodedBytes = 0});
    const QSize tile(40, 40);
    QStringList urls;
    for (int i = 0; i < 20; ++i)
        urls << server.url(QStringLiteral("picture/%1").arg(i));
    const QString missing = server.url(QStringLiteral("missing.png"));
    urls.insert(3, missing);

    // A screen of tiles asks in one paint; setting up its requests there would hold up the frame.
    QImage image;
    for (const QString& url : urls)
        EXPECT_EQ(cache.image(url, tile, &image), NetworkImageCache::Status::Loading);
    EXPECT_EQ(cache.image(urls[0], tile, &image), NetworkImageCache::Status::Loading);
    EXPECT_EQ(runningFetches(cache), 0);

    int most = 0;
    const auto allAnswered = [&] {
        most = std::max(most, runningFetches(cache));
        return std::none_of(urls.begin(), urls.end(), [&](const QString& url) {
            QImage probe;
            return cache.image(url, tile, &probe) == NetworkImageCache::Status::Loading;
        });
    };
    ASSERT_TRUE(QTest::qWaitFor(allAnswered, 20000));
    EXPECT_GT(most, 0);
    EXPECT_LE(most, 6);
    // Each picture was fetched once, and the missing one did not hold up those behind it.
    EXPECT_EQ(server.requests, 20);
    EXPECT_EQ(cache.image(missing, tile, &image), NetworkImageCache::Status::Failed);
    for (const QString& url : urls) {
        if (url == missing)
            continue;
        SCOPED_TRACE(url.toStdString());
        ASSERT_EQ(cache.image(url, tile, &image), NetworkImageCache::Status::Ready);
        EXPECT_EQ(image.size(), tile);
    }
}

} // namespace
