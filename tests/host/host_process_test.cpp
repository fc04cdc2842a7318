// Starts the built kavisto program as a separate process under the offscreen platform.
#include "kavisto/engine/engine.h"

#include <kavisto/deployment_settings.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString binDir()
{
    return QCoreApplication::applicationDirPath();
}

// Starts from the test's own environment and adds the offscreen platform, so the child needs no
// display.
QProcessEnvironment offscreenEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

// Reads the merged output until `text` shows up or the process ends.
bool waitForOutput(QProcess& process, QByteArray& output, const QByteArray& text)
{
    // Output collected by an earlier call is searched first, so a text that has already arrived is
    // found at once.
    while (!output.contains(text)) {
        // The end of the process is looked at only after everything read so far has been searched.
        // Text printed just before the exit is therefore still found.
        if (process.state() == QProcess::NotRunning)
            return false;
        // The 500 ms bound a single wait and not the whole search, which goes on until the text
        // appears or the process ends.
        process.waitForReadyRead(500);
        output += process.readAll();
    }
    return true;
}

TEST(HostProcess, StartsRegistersLoadsAppAndEndsCleanlyWhenClosed)
{
    QProcess process;
    process.setProcessEnvironment(offscreenEnvironment());
    // Merging both channels gives one stream, so the positions of messages in it can be compared.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(binDir() + "/kavisto");
    ASSERT_TRUE(process.waitForStarted());
    QByteArray output;
    const bool loaded = waitForOutput(process, output, "App loaded");
    ASSERT_TRUE(loaded) << output.toStdString();

    // A termination request closes the window like the user would, so the status is 0.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    // What was printed between "App loaded" and the exit is still unread here.
    output += process.readAll();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();

    // Each search starts where the previous line was found, which turns the loop into a check of
    // the order.
    qsizetype position = 0;
    const char* names[] = {"document_store", "connectivity", "drop_target", "device_info", "file_picker",
                           "file_selector", "cloud_core", "file_storage", "package_info", "standard_dirs",
                           "share_sheet", "key_value_store", "url_launcher"};
    for (int i = 0; i < 13; ++i) {
        // For i = 0 this is "Registered plug-in 1/13: document_store". The fixed words before the
        // number keep 1/13 from matching inside 11/13.
        const QByteArray line = QStringLiteral("Registered plug-in %1/13: %2").arg(i + 1).arg(names[i]).toUtf8();
        const qsizetype found = output.indexOf(line, position);
        // indexOf answers -1 for a line that is missing or stands only before position. As
        // position is never negative, one comparison covers both.
        ASSERT_GE(found, position) << "missing or out of order: " << line.toStdString() << "\n" << output.toStdString();
        // The search resumes one character after the match, so only a second copy of the line can
        // be found.
        EXPECT_EQ(output.indexOf(line, found + 1), -1) << "registered twice: " << line.toStdString();
        position = found;
    }
    // position now marks the last registration, so this requires loading to come after all
    // thirteen.
    EXPECT_GT(output.indexOf("App loaded"), position);
}

// Copies of the program in a fresh folder, with the engine and plug-ins found through the build folder.
class RelocatedHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp keeps the test body from running, so no test starts with
        // half a layout.
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(QDir(m_folder.path()).mkpath("bin"));
        ASSERT_TRUE(QFile::copy(binDir() + "/kavisto", program()));
        // Gives the copy the execute permission of the built program, without which it could not
        // be started.
        QFile::setPermissions(program(), QFile::permissions(binDir() + "/kavisto"));
    }

    QString program() const { return m_folder.filePath("bin/kavisto"); }
    QString path(const QString& relative) const { return m_folder.filePath(relative); }

    // Runs the copy to its end (or to "App loaded", then closes it) and returns status and output.
    std::pair<int, QByteArray> run()
    {
        QProcess process;
        QProcessEnvironment environment = offscreenEnvironment();
        // This replaces an inherited value, so the library search is pointed at the build folder
        // alone.
        environment.insert("LD_LIBRARY_PATH", binDir());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program());
        EXPECT_TRUE(process.waitForStarted());
        QByteArray output;
        if (waitForOutput(process, output, "App loaded"))
            process.terminate();
        // waitForFinished answers false for a process that has already ended, so a copy that
        // stopped by itself must skip this check.
        if (process.state() != QProcess::NotRunning)
            EXPECT_TRUE(process.waitForFinished(30000));
        output += process.readAll();
        // An exit code means nothing after a crash, hence -1. That also differs from 0, so the
        // tests that expect a failure look at the message as well as the status.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, output};
    }

private:
    QTemporaryDir m_folder;
};

// SetUp copies only the program, so no libApp.so lies beside it.
TEST_F(RelocatedHost, WithoutTheApplicationLibraryItFailsWithOneClearMessage)
{
    const auto [status, output] = run();
    EXPECT_NE(status, 0);
    EXPECT_TRUE(output.contains("kavisto: cannot find the application library libApp.so")) << output.toStdString();
    EXPECT_FALSE(output.contains("App loaded"));
}

// Another library takes the expected name beside the program, so the file is found and the start
// must fail at looking up the entry point.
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
    // The candidate is computed for the build folder. Its path relative to that folder is applied
    // to the copy's bin folder, so the test follows the loader if the layout changes.
    const QString target = QDir(path("bin")).filePath(installed);
    // QFile::copy creates no folders, so the target's parent has to exist first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    ASSERT_TRUE(QFile::copy(binDir() + "/libApp.so", target));
    const auto [status, output] = run();
    EXPECT_EQ(status, 0) << output.toStdString();
    // The target may contain "..", so its canonical form is compared with the path the program
    // prints.
    EXPECT_TRUE(output.contains("App loaded: " + QFileInfo(target).canonicalFilePath().toUtf8())) << output.toStdString();
}

// One user's folders: the program started with it keeps its data and settings there.
class Profile {
public:
    Profile()
    {
        for (const char* folder : {"home/.local/share", "home/.config", "home/.cache", "tmp", "runtime"})
            QDir(m_folder.path()).mkpath(folder);
        // The XDG rules want the runtime folder open to its owner alone, which is mode 0700.
        QFile::setPermissions(m_folder.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Every per-user location is redirected, temporary files included, so a started program works
    // in this profile and not in the folders of whoever runs the tests.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = offscreenEnvironment();
        environment.insert("HOME", m_folder.filePath("home"));
        environment.insert("XDG_DATA_HOME", m_folder.filePath("home/.local/share"));
        environment.insert("XDG_CONFIG_HOME", m_folder.filePath("home/.config"));
        environment.insert("XDG_CACHE_HOME", m_folder.filePath("home/.cache"));
        environment.insert("XDG_RUNTIME_DIR", m_folder.filePath("runtime"));
        environment.insert("TMPDIR", m_folder.filePath("tmp"));
        return environment;
    }

    QString lockFile() const
    {
        // The length is passed along with the data, so the conversion does not depend on a
        // terminating null.
        const auto& projectId = kv::deployment::cloudOptions.projectId;
        return m_folder.filePath("home/.local/share/kavisto/cloud/"
                                 + QString::fromUtf8(projectId.data(), qsizetype(projectId.size())) + "/kavisto.lock");
    }
    QString settingsFile() const { return m_folder.filePath("home/.config/kavisto/key_value_store.json"); }

private:
    QTemporaryDir m_folder;
};

// A running kavisto whose merged output is collected while the test waits on it.
class Instance {
public:
    explicit Instance(const Profile& profile)
    {
        m_process.setProcessEnvironment(profile.environment());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(binDir() + "/kavisto");
        // Google Test's fatal assertions cannot be used in a constructor, so a failed start is
        // recorded and the test goes on.
        EXPECT_TRUE(m_process.waitForStarted());
    }
    // Kills a child that still runs, for example after a failed assertion left the test early.
    // Tests declare the Profile before its instances, so the child is gone before its folders are
    // removed.
    ~Instance()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    const QByteArray& output()
    {
        m_output += m_process.readAll();
        return m_output;
    }
    // The leading :: selects the free function; without it the name would resolve to this
    // one-argument member.
    bool waitForOutput(const QByteArray& text) { return ::waitForOutput(m_process, m_output, text); }
    // Its cloud start went through once the profile's lock names it.
    bool waitUntilItHolds(const QString& lockFile)
    {
        return QTest::qWaitFor(
            [&] {
                // Creating a QLockFile takes no lock. getLockInfo only reads who is named in the
                // file, and fails while there is none.
                qint64 holder = 0;
                QString host;
                QString application;
                output();
                // An ended process also stops the wait, so a failed start does not use up the 30
                // seconds; the isRunning() check afterwards tells the two apart. Comparing the
                // process id rejects a lock that a crashed instance left behind.
                return !isRunning() || (QLockFile(lockFile).getLockInfo(&holder, &host, &application) && holder == pid());
            },
            30000)
            && isRunning();
    }
    // Asks it to close like the user would and answers its exit status (-1 for a crash).
    int close()
    {
        m_process.terminate();
        EXPECT_TRUE(m_process.waitForFinished(30000));
        output();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // A kill gives the program no chance to remove its lock. Waiting also reaps the child, since
    // its process id stays in use until then.
    void crash()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

TEST(HostProcess, OneInstancePerProfile)
{
    const Profile profile;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(profile.settingsFile()).path()));
    QFile settings(profile.settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"({"kept": "as the first instance left it"})");
    settings.close();
    // Read after close, when the content has been flushed, so a later change of the time means
    // somebody else wrote the file.
    const QDateTime settingsWritten = QFileInfo(profile.settingsFile()).lastModified();

    Instance first(profile);
    // The first instance must hold the lock before the second starts, or either of them could win
    // it.
    ASSERT_TRUE(first.waitUntilItHolds(profile.lockFile())) << first.output().toStdString();

    // A second one on the same profile says which instance runs and ends without touching anything.
    Instance second(profile);
    // The number in the message is the first instance's process id, so the second must have
    // learned who holds the lock.
    const QByteArray message = QStringLiteral("Kavisto is already running on this profile (process %1).").arg(first.pid()).toUtf8();
    EXPECT_TRUE(second.waitForOutput(message)) << second.output().toStdString();
    EXPECT_NE(second.close(), 0) << second.output().toStdString();
    EXPECT_TRUE(first.isRunning());
    EXPECT_EQ(QFileInfo(profile.settingsFile()).lastModified(), settingsWritten) << "the second instance wrote the settings";

    // Another profile is another user's: its lock is free, but the fixed download port is the
    // first instance's, so it ends naming the port and the setting that moves it.
    const Profile otherProfile;
    Instance other(otherProfile);
    EXPECT_TRUE(other.waitForOutput("Start-up failed")) << other.output().toStdString();
    EXPECT_FALSE(other.output().contains("already running")) << other.output().toStdString();
    EXPECT_NE(other.close(), 0) << other.output().toStdString();

    EXPECT_EQ(first.close(), 0) << first.output().toStdString();
}

TEST(HostProcess, ALockLeftByACrashedInstanceDoesNotBlockTheNextStart)
{
    const Profile profile;
    Instance crashed(profile);
    ASSERT_TRUE(crashed.waitUntilItHolds(profile.lockFile())) << crashed.output().toStdString();
    crashed.crash();
    // Without a lock left behind, the rest of the test would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(profile.lockFile()));

    Instance next(profile);
    // The old file names the crashed process, so this succeeds only once the lock names the new
    // one.
    EXPECT_TRUE(next.waitUntilItHolds(profile.lockFile())) << next.output().toStdString();
    EXPECT_FALSE(next.output().contains("already running")) << next.output().toStdString();
    EXPECT_EQ(next.close(), 0) << next.output().toStdString();
    EXPECT_FALSE(QFileInfo::exists(profile.lockFile())) << "a closed instance leaves no lock behind";
}

} // namespace

