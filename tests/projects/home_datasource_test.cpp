/*
 * Drives the home datasource's listing, creation and update calls against a document store and
 * checks both the returned result and what is left in the store. A test first writes user, project
 * and access documents through the fixture, then calls the datasource through a subclass that
 * notes the id lists it asks for, and finally reads documents back. Listing starts from the user's
 * access records and goes on to the projects they name, so a project is listed for a user once a
 * record links the two. Setup writes are awaited before the call under test, because the call
 * reads them.
 */
#include "projects_fixture.h"

#include "core/cloud/timestamp.h"

namespace kv::test {
namespace {

using home::HomeRemoteDatasource;
using home::ProjectEntity;
using core::ProjectModel;

// Records every membership query of a listing.
class RecordingDatasource : public HomeRemoteDatasource {
public:
    using HomeRemoteDatasource::HomeRemoteDatasource;
    // One entry per call, in call order, so the count gives the number of queries and an entry
    // shows how the ids were split.
    std::vector<QStringList> queries;

protected:
    // Overrides the step that loads projects for a list of ids and forwards to the base, so
    // results stay real while the call is observed.
    QCoro::Task<cloud::QuerySnapshot> fetchProjectsByIds(QStringList ids) override
    {
        // The copy has to be taken before the next line moves ids away; swapped, the record could
        // hold an emptied list.
        queries.push_back(ids);
        return HomeRemoteDatasource::fetchProjectsByIds(std::move(ids));
    }
};

// GoogleTest builds a new fixture object for each test, so the recorded queries start empty every
// time.
class HomeDatasourceTest : public ProjectsTest {
protected:
    // A user document, so creations pass the user check.
    QString makeUser()
    {
        const QString id = uniqueName(QStringLiteral("9"));
        await(db.doc(QStringLiteral("users/") + id).set(cloud::makeFields({{QStringLiteral("id"), id}})));
        return id;
    }
    // Keeps order and repeats, so comparing its result with an expected list also catches
    // reordering and duplicates.
    static QStringList idsOf(const QList<ProjectModel>& list)
    {
        QStringList ids;
        for (const auto& p : list)
            ids << p.id();
        return ids;
    }
    // Gives an empty string on success. A comparison with an expected failure text therefore fails
    // when the call unexpectedly succeeds, and the helper can be streamed into an assertion
    // message either way.
    QString failureOf(const auto& result) { return result.isFailure() ? result.failure()->message() : QString(); }

    RecordingDatasource recording{cloud::Firestore::instance()};
};

TEST_F(HomeDatasourceTest, TwentyFiveAccessRecordsAreListedThroughQueriesOfTenTenAndFive)
{
    const QString user = makeUser();
    QStringList expected;
    // The suffixes run from 100 to 124, all three digits long, so sorting the ids as text gives
    // the same order as creating them.
    for (int i = 0; i < 25; ++i)
        expected << storeProject(user, QStringLiteral("%1%2").arg(user).arg(100 + i), QStringLiteral("P%1").arg(i)).id();

    const auto result = await(recording.getProjects(user));
    ASSERT_TRUE(result.isValue()) << failureOf(result).toStdString();
    // Stops the test here on a wrong count, since the next lines index entries 0 to 2.
    ASSERT_EQ(recording.queries.size(), 3u);
    // The 25 ids split into positions 0-9, 10-19 and 20-24; the last query carries just the
    // remaining five and is not padded.
    EXPECT_EQ(recording.queries[0], expected.mid(0, 10));
    EXPECT_EQ(recording.queries[1], expected.mid(10, 10));
    EXPECT_EQ(recording.queries[2], expected.mid(20, 5));
    EXPECT_EQ(idsOf(result.value()), expected);
}

// Four access records lead to two entries: A is named twice and the fourth record points at a
// project with no document. Neither case turns the listing into a failure.
TEST_F(HomeDatasourceTest, ListingKeepsOneEntryPerProjectAndSkipsMissingDocuments)
{
    const QString user = makeUser();
    const auto a = storeProject(user, user + QStringLiteral("1"), QStringLiteral("A"));
    const auto b = storeProject(user, user + QStringLiteral("2"), QStringLiteral("B"));
    // A second record naming A, and one naming a project that is gone.
    await(db.doc(QStringLiteral("user-access/") + user + QStringLiteral("_3")).set(cloud::makeFields(
        {{QStringLiteral("userId"), user}, {QStringLiteral("projectId"), a.id()}})));
    await(db.doc(QStringLiteral("user-access/") + user + QStringLiteral("_4")).set(cloud::makeFields(
        {{QStringLiteral("userId"), user}, {QStringLiteral("projectId"), QStringLiteral("gone")}})));

    const auto result = await(recording.getProjects(user));
    ASSERT_TRUE(result.isValue()) << failureOf(result).toStdString();
    EXPECT_EQ(idsOf(result.value()), (QStringList{a.id(), b.id()}));
    // Compares the whole model, where the line above compares ids alone.
    EXPECT_EQ(result.value().first(), a);
}

TEST_F(HomeDatasourceTest, NoAccessRecordMeansNoProjectQuery)
{
    const auto result = await(recording.getProjects(makeUser()));
    ASSERT_TRUE(result.isValue());
    EXPECT_TRUE(result.value().isEmpty());
    // An empty id list must end the listing before the query step, with an empty success as the
    // result.
    EXPECT_TRUE(recording.queries.empty());
}

// A record lacking projectId is treated differently from one naming a missing project: it fails
// the whole listing, even though the user also has a valid record for A.
TEST_F(HomeDatasourceTest, AccessRecordWithoutProjectIdFailsTheListing)
{
    const QString user = makeUser();
    storeProject(user, user + QStringLiteral("1"), QStringLiteral("A"));
    await(db.doc(QStringLiteral("user-access/") + user + QStringLiteral("_x"))
              .set(cloud::makeFields({{QStringLiteral("userId"), user}, {QStringLiteral("role"), QStringLiteral("admin")}})));

    const auto result = await(recording.getProjects(user));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure()->kind(), kv::core::FailureKind::server);
    EXPECT_TRUE(result.failure()->message().startsWith(QStringLiteral("Failed to fetch projects: ")))
        << result.failure()->message().toStdString();
    // The bad record is noticed while the ids are being gathered, so not even A is queried.
    EXPECT_TRUE(recording.queries.empty());
}

// Covers two stored forms of a time, a timestamp value for createdAt and ISO text for updatedAt,
// both naming the same second.
TEST_F(HomeDatasourceTest, StoredTimestampsReadAsLocalTimes)
{
    const QString user = makeUser();
    const QString id = user + QStringLiteral("7");
    // Seconds and nanoseconds: 123456000 ns is 123456 µs, which gives 1714572202123456 µs since
    // the epoch.
    const cloud::Timestamp stamp{1714572202, 123456000};
    await(db.doc(QStringLiteral("projects/") + id)
              .set(cloud::makeFields({{QStringLiteral("id"), id},
                                      {QStringLiteral("name"), QStringLiteral("Stamped")},
                                      {QStringLiteral("imageUrl"), QString()},
                                      {QStringLiteral("createdAt"), stamp.toValue()},
                                      {QStringLiteral("updatedAt"), QStringLiteral("2024-05-01T14:03:22.123Z")}})));
    await(db.doc(QStringLiteral("user-access/") + user + QLatin1Char('_') + id)
              .set(cloud::makeFields({{QStringLiteral("userId"), user}, {QStringLiteral("projectId"), id}})));

    const auto result = await(recording.getProjects(user));
    ASSERT_TRUE(result.isValue()) << failureOf(result).toStdString();
    ASSERT_EQ(result.value().size(), 1);
    // Comparing microseconds since the epoch keeps the check independent of the machine's time
    // zone. The ISO text has three decimals, so the second value ends in 123000 where this one
    // ends in 123456.
    EXPECT_EQ(result.value()[0].createdAt().microsecondsSinceEpoch(), 1714572202123456LL);
    EXPECT_EQ(result.value()[0].updatedAt().microsecondsSinceEpoch(), 1714572202123000LL);
}

// One creation must leave two documents: the project, and an access record whose id is the user
// id, an underscore and the project id.
TEST_F(HomeDatasourceTest, CreationWritesTheProjectAndItsAdminAccessRecord)
{
    const QString user = makeUser();
    const auto now = core::DateTime::now();
    const ProjectEntity project(uniqueName(QStringLiteral("17")), QStringLiteral("Wedding"), QStringLiteral("http://127.0.0.1/x"),
                                now, now);
    const auto result = await(recording.createProject(user, project));
    ASSERT_TRUE(result.isValue()) << failureOf(result).toStdString();
    EXPECT_EQ(result.value(), project);

    const auto stored = await(db.doc(QStringLiteral("projects/") + project.id()).get());
    ASSERT_TRUE(stored.exists());
    EXPECT_EQ(ProjectModel::fromMap(stored.data()), project);
    const auto access = await(db.doc(QStringLiteral("user-access/") + user + QLatin1Char('_') + project.id()).get());
    ASSERT_TRUE(access.exists());
    EXPECT_EQ(cloud::fieldString(access.data(), QStringLiteral("role")), QStringLiteral("admin"));
    // The access record holds its creation time as an integer, unlike the timestamp and text forms
    // read for projects above.
    EXPECT_TRUE(cloud::fieldValue(access.data(), QStringLiteral("createdAt")).isInt());
}

TEST_F(HomeDatasourceTest, CreationNeverOverwritesAnotherProjectAndARepeatDoesNotDuplicate)
{
    const QString user = makeUser();
    // Creation may move on to the next number, so ids are spaced ten apart to keep one test's
    // neighbour from being another's id. If uniqueName yields 7, the id is 1800000000070 and the
    // free one after it 1800000000071.
    const QString id = QString::number(1'800'000'000'000LL + uniqueName(QString()).toLongLong() * 10);
    const auto other = storeProject(QStringLiteral("someone-else"), id, QStringLiteral("Not yours"));
    const auto now = core::DateTime::now();
    const ProjectEntity mine(id, QStringLiteral("Mine"), QString(), now, now);

    const auto first = await(recording.createProject(user, mine));
    ASSERT_TRUE(first.isValue()) << failureOf(first).toStdString();
    // The wanted id is taken by someone else's project, so the new one is stored one higher, and
    // the result carries that id instead of the requested one.
    EXPECT_EQ(first.value().id(), QString::number(id.toLongLong() + 1));
    EXPECT_EQ(ProjectModel::fromMap(await(db.doc(QStringLiteral("projects/") + id).get()).data()), other);

    // The same creation again (an attempt that timed out but went through) finds itself.
    const auto again = await(recording.createProject(user, mine));
    ASSERT_TRUE(again.isValue());
    // The repeat meets the foreign project at the first id again, then its own at the next, and
    // returns that instead of going on to a third.
    EXPECT_EQ(again.value().id(), first.value().id());
    const auto listed = await(recording.getProjects(user));
    ASSERT_TRUE(listed.isValue());
    EXPECT_EQ(idsOf(listed.value()), QStringList{first.value().id()});
}

TEST_F(HomeDatasourceTest, AnAccessRecordThatCannotBeWrittenLeavesNoProjectAndFails)
{
    const QString user = makeUser();
    const auto now = core::DateTime::now();
    const ProjectEntity project(uniqueName(QStringLiteral("21")), QStringLiteral("Orphan"), QString(), now, now);
    // A grant already stored at the record's id: the create-only access write fails for real.
    await(db.doc(QStringLiteral("user-access/") + user + QLatin1Char('_') + project.id())
              .set(cloud::makeFields({{QStringLiteral("userId"), user}, {QStringLiteral("projectId"), project.id()}})));

    const auto result = await(recording.createProject(user, project));
    ASSERT_TRUE(result.isFailure());
    EXPECT_TRUE(failureOf(result).startsWith(QStringLiteral("Failed to create new project: ")))
        << failureOf(result).toStdString();
    EXPECT_TRUE(failureOf(result).contains(QStringLiteral("already-exists"))) << failureOf(result).toStdString();
    // The project must not outlive the failed grant, or a document would remain that no access
    // record made by this call leads to.
    EXPECT_FALSE(await(db.doc(QStringLiteral("projects/") + project.id()).get()).exists());
}

TEST_F(HomeDatasourceTest, FixedFailureTexts)
{
    const auto now = core::DateTime::now();
    const QString user = makeUser();
    const ProjectEntity project(uniqueName(QStringLiteral("18")), QStringLiteral("X"), QString(), now, now);

    // The prefixed id has no user document. The check has to come before any write, which the read
    // below confirms.
    EXPECT_EQ(failureOf(await(recording.createProject(QStringLiteral("nobody-") + user, project))),
              QStringLiteral("User not found"));
    EXPECT_FALSE(await(db.doc(QStringLiteral("projects/") + project.id()).get()).exists());

    const auto theirs = storeProject(QStringLiteral("owner-") + user, uniqueName(QStringLiteral("19")), QStringLiteral("Theirs"));
    // Keeps the id and creation time of the other owner's project and changes its name, so a write
    // that slipped through would show in the comparison below.
    const ProjectEntity renamed(theirs.id(), QStringLiteral("Mine now"), QString(), theirs.createdAt(), now);
    EXPECT_EQ(failureOf(await(recording.updateProject(user, renamed))),
              QStringLiteral("You don't have access to this project"));
    EXPECT_EQ(ProjectModel::fromMap(await(db.doc(QStringLiteral("projects/") + theirs.id()).get()).data()), theirs);

    // Removing just the project document leaves the access record in place. The update therefore
    // gets past the access check and fails at the write, which explains the different message.
    const auto deleted = storeProject(user, uniqueName(QStringLiteral("20")), QStringLiteral("Deleted"));
    await(db.doc(QStringLiteral("projects/") + deleted.id()).remove());
    EXPECT_TRUE(failureOf(await(recording.updateProject(user, deleted)))
                    .startsWith(QStringLiteral("Failed to update project: ")));
}

} // namespace
} // namespace kv::test
