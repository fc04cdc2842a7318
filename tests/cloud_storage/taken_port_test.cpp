#include "storage_fixture.h"

#include <QHostAddress>
#include <QTcpServer>

using namespace kv;
using namespace kv::cloud;

namespace kv::test {
namespace {

using TakenPort = StorageTest;

TEST_F(TakenPort, StorageKeepsWorkingAndUrlsKeepTheConfiguredPort)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    const quint16 taken = squatter.serverPort();

    plugins::setFileStorageServerPortForTesting(taken);
    {
        TestEngine engine;
        EXPECT_EQ(plugins::fileStorageDownloadPort(), taken);
        const StorageReference ref = folder().child(QStringLiteral("a.jpg"));
        await(ref.putData(QByteArrayLiteral("bytes")).result());
        const QString url = await(ref.getDownloadURL());
        EXPECT_TRUE(url.startsWith(QStringLiteral("http://127.0.0.1:%1/").arg(taken)));
        EXPECT_EQ(storage.refFromURL(url), ref);
    }
    plugins::setFileStorageServerPortForTesting(0);
    // The shared engine's plug-in serves again once the nested engine is gone.
    EXPECT_NE(plugins::fileStorageDownloadPort(), taken);
    const StorageReference ref = folder().child(QStringLiteral("a.jpg"));
    EXPECT_EQ(await(fetch(await(ref.getDownloadURL()))).body, QByteArrayLiteral("bytes"));
}

} // namespace
} // namespace kv::test
