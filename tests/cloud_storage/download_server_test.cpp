/*
 * Asks the plug-in's local HTTP server for stored objects and checks which requests it answers
 * with bytes. The tests upload through a reference and take the URL from getDownloadURL; then they
 * alter a part of it, remove the object or write the request by hand. Plain requests go through
 * fetch, while HEAD, ranges, a foreign Host name and an unfinished header use RawConnection, which
 * sends exactly the bytes it is given.
 */
#include "raw_http.h"
#include "storage_fixture.h"

#include "kavisto/channels/error_codes.h"

using namespace kv;
using namespace kv::cloud;

namespace kv::test {
namespace {

using DownloadServer = StorageTest;

// Keeps the URL up to and including "&token=", 7 characters, and puts the given token after it.
// The URL must contain that marker with the token as its last part, since all that follows is
// dropped.
QString withToken(const QString& url, const QString& token)
{
    return url.left(url.indexOf(QStringLiteral("&token=")) + 7) + token;
}

TEST_F(DownloadServer, AnswersTheBytesAndContentTypeOnlyForTheRightToken)
{
    const QByteArray bytes = patternBytes(300 * 1024);
    // The space, '#' and '?' must be encoded in the URL: a bare '?' would start the query and a
    // bare '#' the fragment, and the server would look for another name.
    const StorageReference ref = folder().child(QStringLiteral("albums/a1/pages/Page 1 #2?.jpg"));
    SettableMetadata metadata;
    metadata.contentType = QStringLiteral("image/jpeg");
    await(ref.putData(bytes, metadata).result());

    const QString url = await(ref.getDownloadURL());
    EXPECT_TRUE(url.startsWith(QStringLiteral("http://127.0.0.1:%1/v0/b/").arg(plugins::fileStorageDownloadPort())));
    EXPECT_TRUE(url.contains(QStringLiteral("?alt=media&token=")));

    const HttpAnswer good = await(fetch(url));
    EXPECT_EQ(good.status, 200);
    EXPECT_EQ(good.contentType, QByteArrayLiteral("image/jpeg"));
    EXPECT_EQ(good.body, bytes);

    const QString token = url.mid(url.indexOf(QStringLiteral("&token=")) + 7);
    QString wrongToken = token;
    wrongToken[0] = wrongToken[0] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // In order: a wrong token of the right length, a token that is too short, no query at all, and
    // a query without a token.
    const QString refusedUrls[] = {
        withToken(url, wrongToken),
        withToken(url, QStringLiteral("x")),
        url.left(url.indexOf(QLatin1Char('?'))),
        url.left(url.indexOf(QStringLiteral("&token="))),
    };
    for (const QString& refused : refusedUrls) {
        const HttpAnswer answer = await(fetch(refused));
        EXPECT_GE(answer.status, 400) << refused.toStdString();
        EXPECT_TRUE(answer.body.isEmpty()) << refused.toStdString();
    }
}

TEST_F(DownloadServer, RefusesUnknownObjectsAndPathsThatEscape)
{
    const StorageReference ref = folder().child(QStringLiteral("x.txt"));
    await(ref.putData(QByteArrayLiteral("secret")).result());
    const QString url = await(ref.getDownloadURL());
    const QString token = url.mid(url.indexOf(QStringLiteral("&token=")) + 7);
    const QString base = QStringLiteral("http://127.0.0.1:%1/v0/b/%2/o/").arg(plugins::fileStorageDownloadPort()).arg(storage.bucket());

    // Each address but the last carries a real token, though of another object or bucket. The
    // encoded parts are joined on after arg() has run, because arg() would take the "%2" in "%2F"
    // for a place marker.
    const QString refusedUrls[] = {
        base + QStringLiteral("nothing-here.txt?alt=media&token=") + token,
        base + QStringLiteral("..%2F..%2Fstorage.sqlite?alt=media&token=") + token,
        base + QStringLiteral("%2E%2E%2Fstorage.sqlite?alt=media&token=") + token,
        QStringLiteral("http://127.0.0.1:%1/v0/b/other-bucket/o/").arg(plugins::fileStorageDownloadPort())
            + QString::fromLatin1(QUrl::toPercentEncoding(ref.fullPath())) + QStringLiteral("?alt=media&token=") + token,
        QStringLiteral("http://127.0.0.1:%1/").arg(plugins::fileStorageDownloadPort()),
    };
    for (const QString& refused : refusedUrls) {
        const HttpAnswer answer = await(fetch(refused));
        EXPECT_GE(answer.status, 400) << refused.toStdString();
        EXPECT_TRUE(answer.body.isEmpty()) << refused.toStdString();
    }
}

TEST_F(DownloadServer, DeletedObjectIsNoLongerServed)
{
    const StorageReference ref = folder().child(QStringLiteral("gone.jpg"));
    await(ref.putData(QByteArrayLiteral("bytes")).result());
    const QString url = await(ref.getDownloadURL());
    await(storage.refFromURL(url).remove());
    // The URL was valid until the removal, so the 404 is due to the missing object alone.
    EXPECT_EQ(await(fetch(url)).status, 404);
    EXPECT_EQ(errorCode(ref.getDownloadURL()), error_code::objectNotFound);
}

TEST_F(DownloadServer, ThePluginsServerKeepsToItsHostAnswersHeadAndRangesAndRefusesEndlessHeaders)
{
    const StorageReference ref = folder().child(QStringLiteral("photo.jpg"));
    await(ref.putData(QByteArrayLiteral("0123456789")).result());
    const QString url = await(ref.getDownloadURL());
    const quint16 port = plugins::fileStorageDownloadPort();
    const std::string target = requestTarget(url);
    const std::string host = "127.0.0.1:" + std::to_string(port);

    RawConnection connection(port);
    ASSERT_TRUE(connection.send(rawRequest(target, host, "HEAD")));
    // The reader must be told that this answers a HEAD request: the header announces 10 bytes that
    // do not follow, and it would wait for them until its time is up.
    const auto head = connection.readResponse(true);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->header("content-length"), "10");
    // Goes over the same connection, so the server must have kept it open and sent no body after
    // the HEAD answer. Both ends of a range count: bytes 2 to 4 of "0123456789" are "234".
    ASSERT_TRUE(connection.send(rawRequest(target, host, "GET", "Range: bytes=2-4\r\n")));
    const auto part = connection.readResponse();
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, "234");

    // A name that only a turned resolver points here.
    RawConnection rebound(port);
    // The socket still leads to the loopback address and the target holds the right token, so the
    // 421 comes from the Host name alone.
    ASSERT_TRUE(rebound.send(rawRequest(target, "rebound.example:" + std::to_string(port))));
    const auto refused = rebound.readResponse();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 421);
    EXPECT_TRUE(refused->body.empty());

    RawConnection endless(port);
    // The header is left open: no blank line ends it, and the chunks below only lengthen the value
    // of X-Fill.
    ASSERT_TRUE(endless.send("GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nX-Fill: "));
    const std::string chunk(64 * 1024, 'a');
    size_t sent = 0;
    // Stops when the server closes the connection or a chunk cannot be sent within 2 seconds. A
    // server that kept reading would take all 1024 chunks of 64 KiB and reach the 64 MiB limit.
    while (sent < 64 * 1024 * 1024 && endless.send(chunk, std::chrono::seconds(2)))
        sent += chunk.size();
    EXPECT_LT(sent, size_t(64 * 1024 * 1024)) << "the server read the whole header";
}

} // namespace
} // namespace kv::test
