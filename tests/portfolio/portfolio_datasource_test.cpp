/*
 * Runs the portfolio repository over its data source against a document store and checks both what
 * comes back and what is stored. A test typically makes a user, writes documents directly through
 * the fixture's helpers, awaits one repository call and then compares the result with the raw
 * fields. Failures arrive as values with a message, so most checks compare text. Ownership runs
 * through all of it: a document names its user in a field outside the portfolio's own map, and
 * changes by anyone else have to be refused without a trace.
 */
#include "core/cloud/timestamp.h"
#include "core/cloud/value_fields.h"
#include "portfolio_fixture.h"

namespace kv::test {
namespace {

using namespace kv::portfolio;

// Turns a result into text either way. An unexpected success becomes "(a value)", so a failed
// comparison prints something readable instead of reading a failure that is not there.
template <class T>
QString failureOf(const core::Result<T>& result)
{
    return result.isFailure() ? result.failure()->message() : QStringLiteral("(a value)");
}

// Names the four changes so that one table of cases can cover them all through failureOfChange.
enum class Change { update, publish, archive, remove };

// The failure message of one change of an existing portfolio.
QCoro::Task<QString> failureOfChange(PortfolioRepository* repository, Change change, QString userId,
                                     QString portfolioId)
{
    // The ids are parameters taken by value, so the coroutine keeps its own copies while it is
    // suspended. The repository is only a pointer and has to outlive the task; the tests await it
    // at once.
    switch (change) {
    case Change::update:
        // The update carries a different name, "Taken", so an update that got through would be
        // visible in the stored fields.
        co_return failureOf(co_await repository->updatePortfolio(userId, makePortfolio(portfolioId, QStringLiteral("Taken"))));
    case Change::publish:
        co_return failureOf(co_await repository->publishPortfolio(userId, portfolioId));
    case Change::archive:
        co_return failureOf(co_await repository->archivePortfolio(userId, portfolioId));
    case Change::remove:
        co_return failureOf(co_await repository->deletePortfolio(userId, portfolioId));
    }
    // Every named change has returned by now; this line gives the coroutine an end for a value
    // outside the enum.
    co_return QString();
}

// Puts a repository on top of the fixture's data source. Tests use the repository for the
// operation under test and the fixture's helpers to look behind it.
class PortfolioDataSourceTest : public PortfolioTest {
protected:
    PortfolioRepositoryImpl repository{dataSource};
};

// Times on one fixed day that differ only in the hour, so their order is plain from the number.
// The hour must lie between 0 and 23.
core::DateTime at(int hour)
{
    return core::DateTime::fromQDateTime(QDateTime(QDate(2024, 5, 1), QTime(hour, 0), Qt::LocalTime));
}

// The three portfolios are stored with the hours 10, 12 and 11, so neither the order of writing
// nor that of the ids gives the expected list. The other user's is the newest of all and would
// come first if the owner were not taken into account.
TEST_F(PortfolioDataSourceTest, ListsOnlyTheUsersPortfoliosLatestUpdateFirst)
{
    const QString user = makeUser();
    const QString other = makeUser();
    // A user without portfolios gets an empty list as a value, not a failure.
    EXPECT_TRUE(await(repository.getPortfolios(user)).value().isEmpty());

    // Each id begins with the new user's id, which keeps it apart from documents of other tests in
    // the same store.
    storePortfolio(makePortfolio(user + QStringLiteral("a"), QStringLiteral("Ten"), at(10)), user);
    storePortfolio(makePortfolio(user + QStringLiteral("b"), QStringLiteral("Twelve"), at(12)), user);
    storePortfolio(makePortfolio(user + QStringLiteral("c"), QStringLiteral("Eleven"), at(11)), user);
    storePortfolio(makePortfolio(other + QStringLiteral("d"), QStringLiteral("Theirs"), at(13)), other);

    const auto listed = await(repository.getPortfolios(user));
    ASSERT_TRUE(listed.isValue()) << failureOf(listed).toStdString();
    QStringList names;
    for (const PortfolioEntity& p : listed.value())
        names << p.name;
    EXPECT_EQ(names, (QStringList{"Twelve", "Eleven", "Ten"}));
}

TEST_F(PortfolioDataSourceTest, OneUnreadableDocumentFailsTheWholeListing)
{
    const QString user = makeUser();
    storePortfolio(makePortfolio(user + QStringLiteral("good"), QStringLiteral("Good")), user);
    cloud::Fields broken = makePortfolio(user + QStringLiteral("bad"), QStringLiteral("Bad")).toMap();
    // The status is spelled with a capital D, which the reading code does not accept; everything
    // else in the document is in order. The owner is set so that the listing finds it.
    cloud::setField(broken, QStringLiteral("status"), Value("Draft"));
    cloud::setField(broken, QStringLiteral("userId"), Value(user));
    await(portfolioDoc(user + QStringLiteral("bad")).set(broken));

    const auto listed = await(repository.getPortfolios(user));
    // The readable portfolio is not returned on its own: one bad document makes the whole answer a
    // failure, and the message names the field at fault.
    ASSERT_TRUE(listed.isFailure());
    EXPECT_EQ(listed.failure()->kind(), kv::core::FailureKind::server);
    EXPECT_TRUE(listed.failure()->message().startsWith(QStringLiteral("Failed to fetch portfolios: portfolio field \"status\"")))
        << listed.failure()->message().toStdString();
}

// The portfolio goes in with an empty id and a date in 2024. Both are replaced: the store gets a
// new 20-character id, and both dates become the time of the write.
TEST_F(PortfolioDataSourceTest, CreationStoresUnderANewIdWithTheTimeOfTheWrite)
{
    const QString user = makeUser();
    const core::DateTime before = core::DateTime::now();
    // The capture has to exist before the creation starts, or the lines checked below would be
    // missed.
    LogCapture log;
    const auto created = await(repository.createPortfolio(user, makePortfolio(QString(), QStringLiteral("New"), at(1))));
    ASSERT_TRUE(created.isValue()) << failureOf(created).toStdString();
    const PortfolioEntity& p = created.value();
    // The lines name the user and the id, nothing of the portfolio or of the user's record.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("Creating portfolio for user: ")),
              QStringList{QStringLiteral("Creating portfolio for user: ") + user});
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("Portfolio ID: ")), QStringList{QStringLiteral("Portfolio ID: ") + p.id});
    EXPECT_EQ(p.id.size(), 20);
    // "before" was read just ahead of the call, so a creation date at or after it cannot be the
    // 2024 one that was passed in.
    EXPECT_GE(p.createdAt, before);
    EXPECT_EQ(p.createdAt, p.updatedAt);
    EXPECT_EQ(p.status, PortfolioStatus::draft);

    // The raw document is read because the owner is stored next to the portfolio's fields and is
    // not part of the returned entity.
    const cloud::Fields stored = storedFields(p.id);
    EXPECT_EQ(cloud::fieldString(stored, QStringLiteral("userId")), user);
    EXPECT_EQ(cloud::fieldString(stored, QStringLiteral("id")), p.id);
    EXPECT_EQ(cloud::fieldString(stored, QStringLiteral("createdAt")), p.createdAt.toIsoString());
}

TEST_F(PortfolioDataSourceTest, CreationWithoutAUserDocumentWritesNothing)
{
    const QString nobody = uniqueId(QStringLiteral("999"));
    // The id is fixed in advance so that the test knows which document must not exist afterwards.
    const QString id = dataSource->newPortfolioId();
    const auto created = await(repository.createPortfolio(nobody, makePortfolio(id, QStringLiteral("Ghost"))));
    // This message is exact and has no "Failed to create portfolio: " before it, unlike errors
    // that come from the store.
    EXPECT_EQ(failureOf(created), QStringLiteral("User not found"));
    EXPECT_FALSE(await(portfolioDoc(id).get()).exists());
}

// The fixed id makes a creation repeatable. The same user sending the same portfolio gets the
// stored one back; any difference in content or owner is a conflict.
TEST_F(PortfolioDataSourceTest, ACreationRepeatedAfterATimeOutFindsItsOwnDocumentAndNeverReplacesAnother)
{
    const QString user = makeUser();
    const QString id = dataSource->newPortfolioId();
    const PortfolioEntity portfolio = makePortfolio(id, QStringLiteral("Once"));
    const auto first = await(repository.createPortfolio(user, portfolio));
    ASSERT_TRUE(first.isValue());
    // The same creation again (its first answer was not waited for): one document.
    const auto again = await(repository.createPortfolio(user, portfolio));
    ASSERT_TRUE(again.isValue()) << failureOf(again).toStdString();
    // An equal creation date shows that the second call returned the document from the first
    // instead of writing it anew with a later time.
    EXPECT_EQ(again.value().createdAt, first.value().createdAt);
    EXPECT_EQ(storedCountOf(user), 1);

    // Another portfolio, or another user, under a known id: refused, the document unchanged.
    const cloud::Fields stored = storedFields(id);
    // Same user and same id, but another name: this is not a repetition, so the store's
    // already-exists error comes through behind the operation's prefix.
    const auto different = await(repository.createPortfolio(user, makePortfolio(id, QStringLiteral("Other"))));
    EXPECT_TRUE(failureOf(different).startsWith(QStringLiteral("Failed to create portfolio: [document_store/already-exists]")))
        << failureOf(different).toStdString();
    // Here the portfolio is identical and only the user differs, which is refused as well.
    const auto stranger = await(repository.createPortfolio(makeUser(), portfolio));
    EXPECT_TRUE(failureOf(stranger).startsWith(QStringLiteral("Failed to create portfolio: ")));
    EXPECT_EQ(storedFields(id), stored);
}

// Compares the raw fields before and after a table of refused changes. A missing document answers
// "not found"; one that belongs to someone else, or to nobody, answers "no access".
TEST_F(PortfolioDataSourceTest, ChangesOfAMissingOrForeignPortfolioFailAndLeaveDocumentsUnchanged)
{
    const QString owner = makeUser();
    const QString intruder = makeUser();
    const QString id = owner + QStringLiteral("x");
    storePortfolio(makePortfolio(id, QStringLiteral("Mine")), owner);
    const QString unowned = owner + QStringLiteral("u");
    // toMap leaves the owner out, so storing it directly gives a document without a userId. That
    // must not count as belonging to whoever asks.
    await(portfolioDoc(unowned).set(makePortfolio(unowned, QStringLiteral("Nobody's")).toMap()));
    const cloud::Fields stored = storedFields(id);
    const cloud::Fields storedUnowned = storedFields(unowned);
    const QString missing = owner + QStringLiteral("missing");

    const QString notFound = QStringLiteral("Portfolio not found");
    const QString noAccess = QStringLiteral("You don't have access to this portfolio");
    const struct {
        const char* what;
        Change change;
        QString user;
        QString portfolioId;
        QString failure;
    } cases[] = {
        {"update missing", Change::update, owner, missing, notFound},
        {"update foreign", Change::update, intruder, id, noAccess},
        {"update without owner", Change::update, owner, unowned, noAccess},
        {"publish missing", Change::publish, owner, missing, notFound},
        {"publish foreign", Change::publish, intruder, id, noAccess},
        {"archive foreign", Change::archive, intruder, id, noAccess},
        {"archive without owner", Change::archive, owner, unowned, noAccess},
        {"delete missing", Change::remove, owner, missing, notFound},
        {"delete foreign", Change::remove, intruder, id, noAccess},
    };
    for (const auto& c : cases) {
        // Adds the name of the case to any failure message, since all cases share the same
        // comparison.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(await(failureOfChange(&repository, c.change, c.user, c.portfolioId)), c.failure);
    }
    // An empty id is no document path: the store's error follows the operation's prefix.
    const QString emptyId = await(failureOfChange(&repository, Change::update, owner, QString()));
    EXPECT_TRUE(emptyId.startsWith(QStringLiteral("Failed to update portfolio: [document_store/invalid-argument]")))
        << emptyId.toStdString();
    EXPECT_TRUE(await(failureOfChange(&repository, Change::remove, owner, QString()))
                    .startsWith(QStringLiteral("Failed to delete portfolio: ")));

    // One comparison after all cases is enough, because any write that slipped through would still
    // show in the fields.
    EXPECT_EQ(storedFields(id), stored);
    EXPECT_EQ(storedFields(unowned), storedUnowned);
    // An update of a missing portfolio must not create it on the way.
    EXPECT_FALSE(await(portfolioDoc(missing).get()).exists());
}

// The owner is right when the update reads the document and wrong when it writes. The update has
// to notice this and fail instead of overwriting the new owner's data.
TEST_F(PortfolioDataSourceTest, AnOwnerChangeBetweenTheReadAndTheWriteIsSeen)
{
    const QString owner = makeUser();
    const QString other = makeUser();
    const QString id = owner + QStringLiteral("t");
    storePortfolio(makePortfolio(id, QStringLiteral("Contested")), owner);
    cloud::Fields handedOver = makePortfolio(id, QStringLiteral("Theirs now")).toMap();
    // The owner is added by hand because toMap does not include it.
    handedOver.emplace_back(Value("userId"), Value(other));

    // The store answers in order: the update's read, then the hand-over, then the update's write.
    auto updating = repository.updatePortfolio(owner, makePortfolio(id, QStringLiteral("Mine again")));
    // The order of these two calls is the test. The update starts running when it is called, so
    // its read is already queued when the hand-over is sent, while its write can follow only after
    // the read is answered.
    auto handing = portfolioDoc(id).set(handedOver);
    EXPECT_EQ(failureOf(await(std::move(updating))), QStringLiteral("You don't have access to this portfolio"));
    await(std::move(handing));
    // Both the owner and the name come from the hand-over, so nothing of the refused update
    // reached the document.
    EXPECT_EQ(cloud::fieldString(storedFields(id), QStringLiteral("userId")), other);
    EXPECT_EQ(cloud::fieldString(storedFields(id), QStringLiteral("name")), QStringLiteral("Theirs now"));
}

TEST_F(PortfolioDataSourceTest, UpdateRewritesEveryFieldAndKeepsTheOwner)
{
    const QString user = makeUser();
    const QString id = user + QStringLiteral("u");
    PortfolioEntity p = makePortfolio(id, QStringLiteral("Before"), at(9));
    storePortfolio(p, user);
    // A field the portfolio model knows nothing about is added to see whether an update keeps it.
    await(portfolioDoc(id).update(cloud::makeFields({{"extra", "kept"}})));

    p.name = QStringLiteral("After");
    // A cleared value has to be written as null. If it were left out of the update, the old
    // address would stay in the document.
    p.contactInfo.email = std::nullopt;
    p.galleries = makeList<PortfolioGalleryItem>({makeGalleryItem(QStringLiteral("1_0"), 0)});
    const core::DateTime before = core::DateTime::now();
    const auto updated = await(repository.updatePortfolio(user, p));
    ASSERT_TRUE(updated.isValue()) << failureOf(updated).toStdString();
    EXPECT_GE(updated.value().updatedAt, before);
    // The creation date stays as it was while the update time moves to the moment of the write.
    EXPECT_EQ(updated.value().createdAt, p.createdAt);

    const cloud::Fields stored = storedFields(id);
    EXPECT_EQ(cloud::fieldString(stored, QStringLiteral("userId")), user);
    // The extra field and the owner survive, so the update writes the portfolio's fields into the
    // document without replacing it as a whole.
    EXPECT_EQ(cloud::fieldString(stored, QStringLiteral("extra")), QStringLiteral("kept"));
    EXPECT_TRUE(cloud::fieldMap(stored, QStringLiteral("contactInfo"))->at(0).second.isNull());
    // Reading the raw fields back through the model checks that the shortened gallery was stored
    // as a whole.
    const PortfolioEntity back = PortfolioModel::fromMap(stored);
    EXPECT_EQ(back.name, QStringLiteral("After"));
    EXPECT_EQ(galleryOf(back), galleryOf(p));
}

// Publishing takes only ids, so the portfolio it writes has to come from the store. The test
// follows one document through publish, a second publish and archive.
TEST_F(PortfolioDataSourceTest, PublishingRewritesTheStoredPortfolioWithItsStatusAndNewTime)
{
    const QString user = makeUser();
    const QString id = user + QStringLiteral("p");
    storePortfolio(makePortfolio(id, QStringLiteral("Show")), user);
    // Top-level dates written as database timestamps come back as date text.
    const cloud::Timestamp stamp{1714572202, 5000};
    // The creation date is overwritten with a timestamp value in place of the usual text, to see
    // both forms accepted on reading.
    await(portfolioDoc(id).update(cloud::makeFields({{"createdAt", stamp.toValue()}})));

    const auto published = await(repository.publishPortfolio(user, id));
    ASSERT_TRUE(published.isValue()) << failureOf(published).toStdString();
    EXPECT_EQ(published.value().status, PortfolioStatus::published);
    EXPECT_EQ(published.value().createdAt, core::DateTime::fromTimestamp(1714572202, 5000));
    // After publishing, the field holds date text for the same moment, with the small fraction of
    // 5000 intact: the whole portfolio was rewritten, not just its status.
    EXPECT_EQ(cloud::fieldString(storedFields(id), QStringLiteral("createdAt")),
              core::DateTime::fromTimestamp(1714572202, 5000).toIsoString());
    EXPECT_EQ(cloud::fieldString(storedFields(id), QStringLiteral("status")), QStringLiteral("published"));

    // Again: only the time changes.
    const auto twice = await(repository.publishPortfolio(user, id));
    ASSERT_TRUE(twice.isValue());
    // The update time of the first result is copied into the second, so the rest can be compared
    // in one go as maps.
    EXPECT_EQ(twice.value().copyWith({.updatedAt = published.value().updatedAt}).toMap(), published.value().toMap());
    // "Not earlier" is all that can be asked, since two quick writes may fall on the same clock
    // tick.
    EXPECT_GE(twice.value().updatedAt, published.value().updatedAt);

    const auto archived = await(repository.archivePortfolio(user, id));
    ASSERT_TRUE(archived.isValue());
    EXPECT_EQ(cloud::fieldString(storedFields(id), QStringLiteral("status")), QStringLiteral("archived"));
}

TEST_F(PortfolioDataSourceTest, DeletingRemovesOnlyTheDocument)
{
    const QString user = makeUser();
    const QString id = user + QStringLiteral("d");
    storePortfolio(makePortfolio(id, QStringLiteral("Gone")), user);
    const auto deleted = await(repository.deletePortfolio(user, id));
    EXPECT_TRUE(deleted.isValue());
    EXPECT_FALSE(await(portfolioDoc(id).get()).exists());
}

// A data source that lets an error escape: the repository's listing still answers a failure.
class ThrowingDataSource : public PortfolioRemoteDataSourceImpl {
public:
    using PortfolioRemoteDataSourceImpl::PortfolioRemoteDataSourceImpl;
    QCoro::Task<core::Result<PortfolioList>> getPortfolios(QString) override
    {
        // Because the body contains a co_return, the function is a coroutine: the error is kept in
        // the task and comes out when the caller awaits it, not at the call itself.
        throw std::runtime_error("socket closed");
        // Never reached, but without it the function would be an ordinary one that throws straight
        // away and returns no task.
        co_return PortfolioList{};
    }
};

// A separate repository is built on the throwing source, leaving the fixture's own alone. The
// listing needs no stored user, as it fails before any document is read.
TEST_F(PortfolioDataSourceTest, TheRepositoryListingTurnsAnEscapedErrorIntoAFailure)
{
    PortfolioRepositoryImpl guarded(std::make_shared<ThrowingDataSource>(cloud::Firestore::instance()));
    const auto listed = await(guarded.getPortfolios(QStringLiteral("1")));
    ASSERT_TRUE(listed.isFailure());
    // The text of the exception becomes the failure message unchanged, without the "Failed to
    // fetch portfolios: " that the unreadable document produced above.
    EXPECT_EQ(listed.failure()->message(), QStringLiteral("socket closed"));
}

} // namespace
} // namespace kv::test
