#include "storage_fixture.h"

#include "kavisto/channels/error_codes.h"

using namespace kv;
using namespace kv::cloud;

namespace kv::test {
namespace {

using DownloadServer = StorageTest;

QString withToken(const QString& url, const QString& token)
{
    return url.left(url.indexOf(QStringLiteral("&token=")) + 7) + token;
}

TEST_F(DownloadServer, AnswersTheBytesAndContentTypeOnlyForTheRightToken)
{
    const QByteArray bytes = patternBytes(300 * 1024);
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
    EXPECT_EQ(await(fetch(url)).status, 404);
    EXPECT_EQ(errorCode(ref.getDownloadURL()), error_code::objectNotFound);
}

} // namespace
} // namespace kv::test
