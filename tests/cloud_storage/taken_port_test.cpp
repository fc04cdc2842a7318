#include "storage_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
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

    // A profile of its own: this test program may hold its own profile's lock.
    QTemporaryDir profile;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), profile.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), profile.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), profile.filePath(QStringLiteral("cache")));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kavisto"));
    ASSERT_TRUE(program.waitForStarted());
    // The cloud start fails; the application says why and ends once that report is closed.
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
    while (!output.contains("Start-up failed") && program.state() != QProcess::NotRunning && waited.elapsed() < 30000) {
        program.waitForReadyRead(500);
        output += program.readAll();
    }
    program.terminate();
    if (!program.waitForFinished(30000))
        program.kill();
    output += program.readAll();
    const QString text = QString::fromLocal8Bit(output);
    EXPECT_TRUE(text.contains(QStringLiteral("Start-up failed"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1:%1").arg(configured))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("KV_STORAGE_PORT"))) << text.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0) << text.toStdString();
}

} // namespace
} // namespace kv::test
