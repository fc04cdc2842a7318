// Starts the built kavisto program as a separate process under the offscreen platform.
#include "kavisto/engine/engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString binDir()
{
    return QCoreApplication::applicationDirPath();
}

QProcessEnvironment offscreenEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

// Reads the merged output until `text` shows up or the process ends.
bool waitForOutput(QProcess& process, QByteArray& output, const QByteArray& text)
{
    while (!output.contains(text)) {
        if (process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(500);
        output += process.readAll();
    }
    return true;
}

TEST(HostProcess, StartsRegistersLoadsAppAndEndsCleanlyWhenClosed)
{
    QProcess process;
    process.setProcessEnvironment(offscreenEnvironment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(binDir() + "/kavisto");
    ASSERT_TRUE(process.waitForStarted());
    QByteArray output;
    const bool loaded = waitForOutput(process, output, "App loaded");
    ASSERT_TRUE(loaded) << output.toStdString();

    // A termination request closes the window like the user would, so the status is 0.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    output += process.readAll();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();

    qsizetype position = 0;
    const char* names[] = {"document_store", "connectivity", "drop_target", "device_info", "file_picker",
                           "file_selector", "cloud_core", "file_storage", "package_info", "standard_dirs",
                           "share_sheet", "key_value_store", "url_launcher"};
    for (int i = 0; i < 13; ++i) {
        const QByteArray line = QStringLiteral("Registered plug-in %1/13: %2").arg(i + 1).arg(names[i]).toUtf8();
        const qsizetype found = output.indexOf(line, position);
        ASSERT_GE(found, position) << "missing or out of order: " << line.toStdString() << "\n" << output.toStdString();
        EXPECT_EQ(output.indexOf(line, found + 1), -1) << "registered twice: " << line.toStdString();
        position = found;
    }
    EXPECT_GT(output.indexOf("App loaded"), position);
}

// Copies of the program in a fresh folder, with the engine and plug-ins found through the build folder.
class RelocatedHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(QDir(m_folder.path()).mkpath("bin"));
        ASSERT_TRUE(QFile::copy(binDir() + "/kavisto", program()));
        QFile::setPermissions(program(), QFile::permissions(binDir() + "/kavisto"));
    }

    QString program() const { return m_folder.filePath("bin/kavisto"); }
    QString path(const QString& relative) const { return m_folder.filePath(relative); }

    // Runs the copy to its end (or to "App loaded", then closes it) and returns status and output.
    std::pair<int, QByteArray> run()
    {
        QProcess process;
        QProcessEnvironment environment = offscreenEnvironment();
        environment.insert("LD_LIBRARY_PATH", binDir());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program());
        EXPECT_TRUE(process.waitForStarted());
        QByteArray output;
        if (waitForOutput(process, output, "App loaded"))
            process.terminate();
        if (process.state() != QProcess::NotRunning)
            EXPECT_TRUE(process.waitForFinished(30000));
        output += process.readAll();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, output};
    }

private:
    QTemporaryDir m_folder;
};

TEST_F(RelocatedHost, WithoutTheApplicationLibraryItFailsWithOneClearMessage)
{
    const auto [status, output] = run();
    EXPECT_NE(status, 0);
    EXPECT_TRUE(output.contains("kavisto: cannot find the application library libApp.so")) << output.toStdString();
    EXPECT_FALSE(output.contains("App loaded"));
}

TEST_F(RelocatedHost, ALibraryWithoutTheEntryPointIsRefused)
{
    ASSERT_TRUE(QFile::copy(binDir() + "/libkv_test_not_an_app.so", path("bin/libApp.so")));
    const auto [status, output] = run();
    EXPECT_NE(status, 0);
    EXPECT_TRUE(output.contains("has no entry point kavisto_app_main")) << output.toStdString();
}

TEST_F(RelocatedHost, FindsTheApplicationLibraryInTheInstalledLayout)
{
    // The installed folder, relative to the program, as the loader computes it.
    const QString installed = QDir(binDir()).relativeFilePath(kv::Engine::applicationLibraryCandidates().at(1));
    const QString target = QDir(path("bin")).filePath(installed);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    ASSERT_TRUE(QFile::copy(binDir() + "/libApp.so", target));
    const auto [status, output] = run();
    EXPECT_EQ(status, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("App loaded: " + QFileInfo(target).canonicalFilePath().toUtf8())) << output.toStdString();
}

} // namespace
