// Folders, CPU count, package information, sharing and the link launcher's refusals.
#include "core/platform/device_info_client.h"
#include "core/platform/platform_channels.h"
#include "core/platform/standard_directories.h"
#include "core/platform/url_launcher.h"
#include "test_await.h"
#include "test_engine.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

using kv::test::await;

namespace {

TEST(StandardDirectoriesTest, AnswersExistingFoldersAndRecreatesMissingOnes)
{
    kv::test::TestEngine::shared();
    // Each row pairs a client call with the folder the environment says it should answer. The
    // removeFirst rows delete that folder before asking, so the isDir check below passes only if
    // the call has made it again.
    struct Case {
        const char* name;
        QCoro::Task<QString> (*ask)();
        QString expected;
        bool removeFirst;
    };
    const Case cases[] = {
        {"temporary", &kv::app::StandardDirectories::temporaryDirectory, qEnvironmentVariable("TMPDIR"), false},
        {"documents", &kv::app::StandardDirectories::documentsDirectory, qEnvironmentVariable("HOME") + "/Documents", true},
    };
    for (const Case& folder : cases) {
        SCOPED_TRACE(folder.name);
        if (folder.removeFirst)
            QDir(folder.expected).removeRecursively();
        const QString path = await(folder.ask());
        // Canonical paths resolve symbolic links, so a TMPDIR reached through a link still
        // compares equal. Two missing folders would also compare equal, as both give an empty
        // path, which is why isDir is checked separately.
        EXPECT_EQ(QFileInfo(path).canonicalFilePath(), QFileInfo(folder.expected).canonicalFilePath());
        EXPECT_TRUE(QFileInfo(path).isAbsolute());
        EXPECT_TRUE(QFileInfo(path).isDir());
        // The canonical comparison hides a trailing slash, for instance one in TMPDIR itself, so
        // the answer's own text is checked here.
        EXPECT_FALSE(path.endsWith('/'));
    }
}

TEST(DeviceInfoTest, CpuCountIsTheProcessorsThisProcessMayUse)
{
    kv::test::TestEngine::shared();
    const int count = await(kv::app::DeviceInfoClient::cpuCount());
    EXPECT_GE(count, 1);
    // The floor of 1 keeps the expectation in step with the check above, should Qt report less
    // than one thread.
    EXPECT_EQ(count, std::max(1, QThread::idealThreadCount()));
}

TEST(UrlLauncherTest, RefusesEverySchemeButWebAndMail)
{
    kv::test::TestEngine::shared();
    // The rows cover foreign schemes, the same schemes in other letter case, text with no scheme,
    // and web or mail addresses that lack a host or a recipient.
    const char* refused[] = {
        "file:///etc/passwd",
        "FILE:///etc/passwd",
        "javascript:alert(1)",
        "JavaScript:alert(document.cookie)",
        "ftp://example.org/x",
        "smb://server/share",
        "vbscript:msgbox",
        "/etc/passwd",
        "",
        "http://",
        "https:///no-host",
        "mailto:",
    };
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        // ADD_FAILURE records the failure without leaving the loop, so the remaining addresses are
        // still tried.
        try {
            await(kv::app::UrlLauncher::launch(QString::fromUtf8(url)));
            ADD_FAILURE() << "accepted";
        } catch (const kv::app::PlatformException& error) {
            EXPECT_EQ(error.code(), "invalid-argument");
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(url)));
        }
    }
}

TEST(UnusedPlugInsTest, AnswerTheirCalls)
{
    kv::test::TestEngine::shared();
    // The channel is called by name here, with no client class in between.
    const kv::Value info = await(kv::app::invokeMethod("kavisto/package_info", "getAll"));
    EXPECT_EQ(info["appName"], kv::Value("Kavisto"));
    EXPECT_TRUE(info["version"].isString());
    EXPECT_FALSE(info["version"].toString().isEmpty());

    try {
        await(kv::app::invokeMethod("kavisto/share_sheet", "share", kv::ValueMap{{QStringLiteral("text"), QStringLiteral("x")}}));
        ADD_FAILURE() << "sharing answered success";
    } catch (const kv::app::PlatformException& error) {
        EXPECT_EQ(error.code(), "unavailable");
        EXPECT_EQ(error.message(), "Sharing is unavailable on this platform");
    }
}

TEST(ConnectivityTest, CheckAnswersAKnownState)
{
    kv::test::TestEngine::shared();
    const kv::Value state = await(kv::app::invokeMethod("kavisto/connectivity", "check"));
    // The answer depends on the network of the machine running the test, so it only has to be one
    // of these words.
    const QStringList reachability{"online", "site", "local", "disconnected", "unknown"};
    ASSERT_TRUE(state["reachability"].isString());
    EXPECT_TRUE(reachability.contains(state["reachability"].toString()));
    EXPECT_TRUE(state["transport"].isString());
}

} // namespace
