/*
 * Checks what starting the cloud app leaves behind: its data folder, its database file, the
 * options it keeps and the stored form of a document as an outside program sees it. The suite
 * setup of CloudTest has already started the app, so the tests look at a running one. That app is
 * shared by the process, so a refused second start must leave its options as they were.
 */
#include "cloud_fixture.h"
#include "stored_row.h"

#include "kavisto/plugins/cloud_core_state.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace kv;
using namespace kv::cloud;

namespace kv::test {
namespace {

using CloudStart = CloudTest;

TEST_F(CloudStart, DataRootAndDatabaseExistAfterStart)
{
    const CloudOptions options = CloudOptions::fromDeploymentSettings();
    EXPECT_TRUE(CloudApp::isInitialized());
    EXPECT_EQ(CloudApp::options(), options);

    const auto root = CloudCoreState::instance().dataRoot();
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(*root, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         + QStringLiteral("/kavisto/cloud/") + options.projectId);
    EXPECT_TRUE(QFileInfo(*root).isDir());

    // Writing first makes the check below hold even if the database file appears only with the
    // first write.
    await(collection().doc(QStringLiteral("x")).set(makeFields({{"a", 1}})));
    EXPECT_TRUE(QFileInfo::exists(documentDatabaseFile()));
}

TEST_F(CloudStart, InitialisingAgainWithTheSameOptionsIsHarmlessAndOtherOptionsAreRefused)
{
    EXPECT_NO_THROW(await(CloudApp::initializeApp(CloudOptions::fromDeploymentSettings())));
    CloudOptions other = CloudOptions::fromDeploymentSettings();
    other.projectId = QStringLiteral("another-project");
    try {
        await(CloudApp::initializeApp(other));
        FAIL() << "a second app with other options was accepted";
    } catch (const CloudException& e) {
        EXPECT_EQ(e.code(), QStringLiteral("duplicate-app"));
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("[core/duplicate-app] ")));
    }
    EXPECT_EQ(CloudApp::options(), CloudOptions::fromDeploymentSettings());
}

TEST_F(CloudStart, DocumentWrittenByTheAppReadsBackWithTheSqliteTool)
{
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite.isEmpty())
        GTEST_SKIP() << "sqlite3 tool not installed";
    const DocumentReference ref = collection().doc(QStringLiteral("tool"));
    await(ref.set(makeFields({{"name", "Studio"}, {"count", 5}, {"ratio", 5.0}})));

    QProcess process;
    // Read-only, so the tool cannot change the database that the running app uses.
    process.start(sqlite, {QStringLiteral("-readonly"), documentDatabaseFile(),
                           QStringLiteral("SELECT json_extract(data, '$.name.stringValue'), data FROM documents WHERE path = '%1'")
                               .arg(ref.path())});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    // The tool puts "|" between the two columns. The integer 5 is stored as text under
    // integerValue and 5.0 as a number under doubleValue, so the two kinds stay apart in the JSON.
    EXPECT_EQ(out, QStringLiteral(R"(Studio|{"name":{"stringValue":"Studio"},"count":{"integerValue":"5"},"ratio":{"doubleValue":5.0}})"));
}

} // namespace
} // namespace kv::test
