/*
 * Runs the picture cache against a local HTTP server and checks how its fetches are started and
 * limited, and what a failed load puts into its messages. Calling image() both asks for a picture
 * and reports its state, so the tests repeat that call inside QTest::qWaitFor, which also spins
 * the event loop that the server and the replies need. Log lines reach the second test through a
 * process-wide message handler that fills a shared list behind a mutex.
 */
#include "core/widgets/network_image_cache.h"

#include <QBuffer>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QNetworkReply>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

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
        // Port 0 lets the system pick a free port; listen() returns it, or 0 on failure, which
        // listening() reports.
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    // The path goes in last: a later arg() would take an escape in it, such as %2F, for a place
    // marker.
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path); }
    bool listening() const { return m_port != 0; }

    int requests = 0;

private:
    // Declared before the server, so the bytes outlive the handler that reads them.
    QByteArray m_png;
    QHttpServer m_server;
    quint16 m_port = 0;
};

// Counts the unfinished replies below the cache in the object tree, so it sees only replies that
// have the cache as an ancestor.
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
    // Pictures 0 to 2 are asked for before the missing one, the other 17 after it.
    urls.insert(3, missing);

    // A screen of tiles asks in one paint; setting up its requests there would hold up the frame.
    QImage image;
    for (const QString& url : urls)
        EXPECT_EQ(cache.image(url, tile, &image), NetworkImageCache::Status::Loading);
    // A repeated request for an address still loading; the count of 20 requests below shows that
    // it starts no second fetch.
    EXPECT_EQ(cache.image(urls[0], tile, &image), NetworkImageCache::Status::Loading);
    // No event loop has run yet, so a reply found here would have been started inside image().
    EXPECT_EQ(runningFetches(cache), 0);

    int most = 0;
    const auto allAnswered = [&] {
        // Sampled at each poll, so this is the highest number seen and not an exact peak.
        most = std::max(most, runningFetches(cache));
        return std::none_of(urls.begin(), urls.end(), [&](const QString& url) {
            QImage probe;
            return cache.image(url, tile, &probe) == NetworkImageCache::Status::Loading;
        });
    };
    ASSERT_TRUE(QTest::qWaitFor(allAnswered, 20000));
    // Without this, the limit of 6 would also hold if no reply had ever been seen.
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
        // The source is 120 by 80; merely fitted into the tile it would be about 40 by 27.
        EXPECT_EQ(image.size(), tile);
    }
}

std::mutex linesGuard;
QStringList loggedLines;
// The handler must be a plain function without captures, hence the list at namespace scope.
void keepLine(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::lock_guard lock(linesGuard);
    loggedLines << text;
}

TEST(NetworkImageCacheTest, AFailedLoadLogsTheAddressWithoutItsToken)
{
    PictureServer server;
    ASSERT_TRUE(server.listening());
    const QString query = QStringLiteral("?alt=media&token=0f1e2d3c4b5a");
    const QString closedPort = QStringLiteral("http://127.0.0.1:1/v0/b/bucket/o/pages%2Fa.jpg") + query;
    struct Case {
        const char* what;
        QString url;
        QString named; // the address, as the log may name it
    };
    // The second case expects %20 decoded to a blank, while the other two keep %2F escaped.
    const Case cases[] = {
        {"missing on the server", server.url(QStringLiteral("v0/b/bucket/o/pages%2Fp1.jpg")) + query,
         server.url(QStringLiteral("v0/b/bucket/o/pages%2Fp1.jpg"))},
        {"a blank in the name", server.url(QStringLiteral("v0/b/bucket/o/pages%2FDSC%200006.jpg")) + query,
         QStringLiteral("DSC 0006.jpg")},
        {"nothing listens", closedPort, QStringLiteral("http://127.0.0.1:1/v0/b/bucket/o/pages%2Fa.jpg")},
    };
    NetworkImageCache cache(NetworkImageCache::Limits{});
    {
        std::lock_guard lock(linesGuard);
        loggedLines.clear();
    }
    // Up to the restore below the checks are EXPECT, as the early return of an ASSERT would leave
    // this handler installed.
    const QtMessageHandler previous = qInstallMessageHandler(keepLine);
    for (const Case& c : cases) {
        QImage image;
        cache.image(c.url, QSize(40, 40), &image);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return cache.image(c.url, QSize(40, 40), &image) == NetworkImageCache::Status::Failed; }, 20000))
            << c.what;
        EXPECT_TRUE(cache.failure(c.url).contains(c.named)) << c.what << ": " << cache.failure(c.url).toStdString();
        EXPECT_FALSE(cache.failure(c.url).contains(QLatin1String("token"))) << c.what;
    }
    qInstallMessageHandler(previous);
    std::lock_guard lock(linesGuard);
    // image() runs at least twice for each case, yet a failed load may log only one line.
    EXPECT_EQ(loggedLines.filter(QStringLiteral("Picture not loaded")).size(), qsizetype(std::size(cases)))
        << loggedLines.join(QLatin1Char('\n')).toStdString();
    for (const QString& line : loggedLines) {
        EXPECT_FALSE(line.contains(QLatin1String("token")) || line.contains(QLatin1String("0f1e2d3c4b5a")))
            << line.toStdString();
    }
}

} // namespace
