#include "core/cloud/cloud_app.h"
#include "core/cloud/firestore.h"
#include "kavisto/plugins/cloud_core_state.h"
#include "test_await.h"
#include "test_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

    // Once the way is clear the same options start the app.
    ASSERT_TRUE(QFile::remove(cloudFolder));
    EXPECT_EQ(startErrorCode(options), QString());
    EXPECT_TRUE(CloudApp::isInitialized());
    EXPECT_TRUE(QFileInfo(cloudFolder + QLatin1Char('/') + options.projectId).isDir());
}

} // namespace
} // namespace kv::test
