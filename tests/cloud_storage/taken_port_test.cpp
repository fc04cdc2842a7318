#include "storage_fixture.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

#include <kavisto/deployment_settings.h>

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
        // The failure names the port and the setting that moves it.
        const auto failure = plugins::fileStorageStartFailure();
        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(failure->contains(QStringLiteral("127.0.0.1:%1").arg(taken))) << failure->toStdString();
        EXPECT_TRUE(failure->contains(QStringLiteral("KV_STORAGE_PORT"))) << failure->toStdString();

        const StorageReference ref = folder().child(QStringLiteral("a.jpg"));
        await(ref.putData(QByteArrayLiteral("bytes")).result());
        const QString url = await(ref.getDownloadURL());
        EXPECT_TRUE(url.startsWith(QStringLiteral("http://127.0.0.1:%1/").arg(taken)));
        EXPECT_EQ(storage.refFromURL(url), ref);
    }
    plugins::setFileStorageServerPortForTesting(0);
    // The shared engine's plug-in serves again once the nested engine is gone.
    EXPECT_NE(plugins::fileStorageDownloadPort(), taken);
    EXPECT_FALSE(plugins::fileStorageStartFailure().has_value());
    const StorageReference ref = folder().child(QStringLiteral("a.jpg"));
    EXPECT_EQ(await(fetch(await(ref.getDownloadURL()))).body, QByteArrayLiteral("bytes"));
}

// The program itself: with its port taken it would hand out URLs that lead to another program.
TEST(TakenPortProgram, EndsWithAnErrorNamingThePortAndTheSetting)
{
    const quint16 configured = quint16(kv::deployment::storagePort);
    // Other programs (test programs elsewhere on this machine) may hold the port for a moment; it
    // is taken over as soon as it is free, so it stays taken while the program starts.
    QTcpServer squatter;
    if (!QTest::qWaitFor([&]() { return squatter.listen(QHostAddress::LocalHost, configured); }, 60000))
        GTEST_SKIP() << "port " << configured << " stayed held by another program";

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kavisto"));
    ASSERT_TRUE(program.waitForStarted());
    const bool ended = program.waitForFinished(30000);
    if (!ended)
        program.kill();
    program.waitForFinished();
    const QString output = QString::fromLocal8Bit(program.readAll());
    ASSERT_TRUE(ended) << "the program kept running on a taken port:\n" << output.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("127.0.0.1:%1").arg(configured))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("KV_STORAGE_PORT"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("App loaded"))) << output.toStdString();
}

} // namespace
} // namespace kv::test
