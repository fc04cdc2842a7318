#include "core/cloud/cloud_app.h"
#include "core/cloud/firestore.h"
#include "core/cloud/storage.h"
#include "kavisto/channels/error_codes.h"
#include "kavisto/plugins/cloud_core_state.h"
#include "test_await.h"
#include "test_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::cloud;

namespace kv::test {
namespace {

QString startErrorCode(const CloudOptions& options)
{
    try {
        await(CloudApp::initializeApp(options));
    } catch (const CloudException& e) {
        EXPECT_EQ(e.plugin(), QStringLiteral("core"));
        return e.code();
    }
    return {};
}

// One test: the steps depend on the process-wide app staying uninitialised until the end.
TEST(CloudStart, FailuresReachTheApplicationAndLeaveTheAppUninitialised)
{
    TestEngine::shared();
    const CloudOptions options = CloudOptions::fromDeploymentSettings();

    // Before initialisation the store answers with a clear error.
    try {
        await(Firestore::instance().collection(QStringLiteral("projects")).doc(QStringLiteral("p")).get());
        ADD_FAILURE() << "the store answered before the app was initialised";
    } catch (const FirestoreException& e) {
        EXPECT_EQ(e.code(), QStringLiteral("failed-precondition"));
    }

    // A project id names a folder: anything but one plain segment is refused.
    for (const char* badId : {"", "..", "a/b", "a\\b"}) {
        CloudOptions bad = options;
        bad.projectId = QString::fromLatin1(badId);
        EXPECT_EQ(startErrorCode(bad), QStringLiteral("invalid-argument")) << badId;
    }

    // A data root that cannot be created.
    const QString cloudFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/kavisto/cloud");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(cloudFolder).path()));
    QFile blocker(cloudFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(startErrorCode(options), QStringLiteral("unavailable"));
    EXPECT_FALSE(CloudApp::isInitialized());
    EXPECT_FALSE(CloudCoreState::instance().dataRoot().has_value());

    ASSERT_TRUE(QFile::remove(cloudFolder));

    // Another process on this profile holds the data root (here a lock taken apart from the
    // app): the start is refused, names that process and leaves its files alone.
    const QString root = CloudCoreState::dataRootFor(options.projectId);
    const QString uploadInProgress = root + QStringLiteral("/storage-uploads/running.part");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(uploadInProgress).path()));
    QFile upload(uploadInProgress);
    ASSERT_TRUE(upload.open(QIODevice::WriteOnly));
    upload.close();
    {
        QLockFile otherInstance(CloudCoreState::lockFileFor(options.projectId));
        ASSERT_TRUE(otherInstance.tryLock(0));
        try {
            await(CloudApp::initializeApp(options));
            ADD_FAILURE() << "started while another instance holds the profile";
        } catch (const CloudException& e) {
            EXPECT_EQ(e.code(), error_code::failedPrecondition);
            EXPECT_EQ(e.message(), QStringLiteral("Kavisto is already running on this profile (process %1).")
                                       .arg(QCoreApplication::applicationPid()));
        }
        EXPECT_FALSE(CloudCoreState::instance().dataRoot().has_value());
        EXPECT_THROW(await(Storage::instance().ref(QStringLiteral("a")).listAll()), StorageException);
        EXPECT_TRUE(QFileInfo::exists(uploadInProgress));
    }

    // Once the way is clear the same options start the app.
    EXPECT_EQ(startErrorCode(options), QString());
    EXPECT_TRUE(CloudApp::isInitialized());
    EXPECT_TRUE(QFileInfo(cloudFolder + QLatin1Char('/') + options.projectId).isDir());
}

} // namespace
} // namespace kv::test
