/*
 * Drives the portfolio container with events and checks four things against each other: the states
 * it publishes, the notice that ends a request, the cached list and the stored documents. A test
 * signs a user in, stores portfolios and loads them, since the cache is filled by a load; then it
 * sends requests and compares. Where timing matters, the repository's gates hold an answer back
 * and the virtual clock steps through time limits and pauses. A test that replaces the container
 * does so first, because the gates belong to the repository built with it.
 */
#include "core/cloud/storage.h"
#include "core/cloud/value_fields.h"
#include "portfolio_bloc_fixture.h"

namespace kv::test {
namespace {

using namespace kv::portfolio;
using namespace std::chrono_literals;

// A refused portfolio must end in a validation error that names the field, without reaching the
// repository or showing the creating state.
TEST_F(PortfolioBlocTest, NamesAndDescriptionsAreCheckedBeforeAnythingIsSent)
{
    signIn();
    // The length check counts UTF-16 units, so this single character has length 2 and meets the
    // minimum.
    const QString twoUnits = QString::fromUcs4(std::u32string(1, U'\U0001F4F7').c_str(), 1); // one character, two units
    // The rows sit on both sides of the limits: names of 50 units and descriptions of 500 pass, 51
    // and 501 are refused. Two blanks pass as a name because the container does not trim.
    const struct {
        QString name;
        QString description;
        QString field;   // empty: accepted
        QString message;
    } cases[] = {
        {QString(), QString(), QStringLiteral("name"), QStringLiteral("Portfolio name is required")},
        {QStringLiteral("a"), QString(), QStringLiteral("name"), QStringLiteral("Portfolio name must be at least 2 characters")},
        {QString(51, u'n'), QString(), QStringLiteral("name"), QStringLiteral("Portfolio name must be less than 50 characters")},
        {QStringLiteral("ok"), QString(501, u'd'), QStringLiteral("description"),
         QStringLiteral("Description must be less than 500 characters")},
        {QStringLiteral("  "), QString(), QString(), QString()}, // trimming is the editor's business
        {twoUnits, QString(), QString(), QString()},
        {QString(50, u'n'), QString(500, u'd'), QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        PortfolioEntity p = makePortfolio(QString(), c.name);
        p.description = c.description;
        // Both marks are taken before the request, as earlier rows have already added states and
        // creations to the shared records.
        const size_t from = seen.size();
        const int creates = repository->creates;
        const State outcome = request(CreatePortfolio{context(), p});
        if (c.field.isEmpty()) {
            EXPECT_TRUE(std::holds_alternative<PortfolioCreated>(outcome)) << core::toText(outcome).toStdString();
            continue;
        }
        const auto* refusal = std::get_if<PortfolioValidationError>(&outcome);
        ASSERT_NE(refusal, nullptr) << core::toText(outcome).toStdString();
        EXPECT_EQ(refusal->field, c.field);
        EXPECT_EQ(refusal->message, c.message);
        // An unchanged count shows that the check runs before the repository is called, not after
        // a failed write.
        EXPECT_EQ(repository->creates, creates);
        EXPECT_FALSE(caseNames(from).contains(QStringLiteral("creatingPortfolio")));
    }
}

TEST_F(PortfolioBlocTest, WithNobodySignedInEachRequestEndsInItsOwnFailure)
{
    EXPECT_EQ(core::toText(request(LoadPortfolios{context()})),
              QStringLiteral("PortfolioManagementState.loadPortfoliosFailed(message: User not authenticated)"));
    // A load shows its progress state before it finds that nobody is signed in; the creation below
    // fails without one, and the deletion again shows one first.
    EXPECT_EQ(caseNames(), (QStringList{"loadingPortfolios", "loadPortfoliosFailed"}));

    seen.clear();
    EXPECT_TRUE(std::holds_alternative<CreatePortfolioFailed>(
        request(CreatePortfolio{context(), makePortfolio(QString(), QStringLiteral("Solo"))})));
    EXPECT_EQ(caseNames(), (QStringList{"createPortfolioFailed"}));

    seen.clear();
    const State deleted = request(DeletePortfolio{context(), QStringLiteral("x")});
    // The failed deletion carries the cached list, which is empty here because nothing was loaded.
    EXPECT_EQ(core::toText(deleted),
              QStringLiteral("PortfolioManagementState.deletePortfolioFailed(message: User not authenticated, portfolios: [])"));
    EXPECT_EQ(caseNames(), (QStringList{"deletingPortfolio", "deletePortfolioFailed"}));
    EXPECT_EQ(repository->loads + repository->creates, 0);
}

// After each change the cached list is compared without loading again, so the container has to
// keep it up to date from the results of its own requests.
TEST_F(PortfolioBlocTest, CacheFollowsCreateUpdatePublishArchiveAndDelete)
{
    const QString user = signIn();
    // The hours fall from 12 to 10 from Alpha to Charlie, and the load must answer them in that
    // order, latest first.
    const auto hour = [](int h) {
        return core::DateTime::fromQDateTime(QDateTime(QDate(2024, 5, 1), QTime(h, 0), Qt::LocalTime));
    };
    storePortfolio(makePortfolio(user + QStringLiteral("A"), QStringLiteral("Alpha"), hour(12)), user);
    storePortfolio(makePortfolio(user + QStringLiteral("B"), QStringLiteral("Bravo"), hour(11)), user);
    storePortfolio(makePortfolio(user + QStringLiteral("C"), QStringLiteral("Charlie"), hour(10)), user);
    const QString a = user + QStringLiteral("A"), b = user + QStringLiteral("B"), c = user + QStringLiteral("C");
    EXPECT_EQ(idsOf(load()), (QStringList{a, b, c}));

    LogCapture log;
    const State created = request(CreatePortfolio{context(), makePortfolio(QString(), QStringLiteral("New"))});
    const auto* made = std::get_if<PortfolioCreated>(&created);
    ASSERT_NE(made, nullptr) << core::toText(created).toStdString();
    // The id was empty when sent. It is a generated one of 20 characters, and the log line below
    // must carry that same id.
    EXPECT_EQ(made->portfolio.id.size(), 20);
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("Creating portfolio: ")),
              QStringList{QStringLiteral("Creating portfolio: ") + made->portfolio.id});
    // A new portfolio goes to the front of the cache, which moves the others down by one.
    EXPECT_EQ(idsOf(made->portfolios), (QStringList{made->portfolio.id, a, b, c}));
    const QString fresh = made->portfolio.id;

    // With the new portfolio in front, the order is fresh, a, b, c, so index 2 is Bravo. It has to
    // keep this place through the update, publish and archive below.
    PortfolioEntity renamed = bloc->portfolios()[2];
    renamed.name = QStringLiteral("Bravo two");
    const State updated = request(UpdatePortfolio{context(), renamed, std::nullopt});
    ASSERT_TRUE(std::holds_alternative<PortfolioUpdated>(updated)) << core::toText(updated).toStdString();
    EXPECT_EQ(idsOf(bloc->portfolios()), (QStringList{fresh, a, b, c}));
    EXPECT_EQ(bloc->portfolios()[2].name, QStringLiteral("Bravo two"));
    EXPECT_EQ(bloc->portfolios()[3].name, QStringLiteral("Charlie"));

    const State published = request(PublishPortfolio{context(), b});
    ASSERT_TRUE(std::holds_alternative<PortfolioPublished>(published)) << core::toText(published).toStdString();
    EXPECT_EQ(bloc->portfolios()[2].status, PortfolioStatus::published);
    // Comparing the variant's index checks only which kind of state came back; the default-made
    // PortfolioArchived is there just to supply that index.
    EXPECT_EQ(request(ArchivePortfolio{context(), b}).index(), State{PortfolioArchived{}}.index());
    EXPECT_EQ(bloc->portfolios()[2].status, PortfolioStatus::archived);

    const State deleted = request(DeletePortfolio{context(), b});
    ASSERT_TRUE(std::holds_alternative<PortfolioDeleted>(deleted));
    EXPECT_EQ(idsOf(bloc->portfolios()), (QStringList{fresh, a, c}));

    // Stored but not held: the cache stays as it is, and the update is reported all the same.
    const QString outside = user + QStringLiteral("D");
    // Delta is stored after the load, so the repository can update it while the cache has no entry
    // to replace. The update must not add one: the list stays fresh, a, c.
    storePortfolio(makePortfolio(outside, QStringLiteral("Delta")), user);
    const State elsewhere = request(UpdatePortfolio{context(), makePortfolio(outside, QStringLiteral("Delta two")), {}});
    ASSERT_TRUE(std::holds_alternative<PortfolioUpdated>(elsewhere));
    EXPECT_EQ(idsOf(std::get<PortfolioUpdated>(elsewhere).portfolios), (QStringList{fresh, a, c}));

    // A user without portfolios: an empty list, and the cache emptied.
    signedInUser->setUser(core::UserModel(core::UserFields{.id = makeUser()}));
    EXPECT_TRUE(load().isEmpty());
}

// Loading is all or nothing: one unreadable document fails the whole request instead of being
// skipped, and the list from the last good load stays in place.
TEST_F(PortfolioBlocTest, AFailureResultIsAServerErrorAndKeepsTheCache)
{
    const QString user = signIn();
    storePortfolio(makePortfolio(user + QStringLiteral("ok"), QStringLiteral("Fine")), user);
    const PortfolioList before = load();

    // The document is a valid portfolio map except for its status text, which the reader does not
    // accept. Its userId is set to the signed-in user so that the user's load picks it up.
    cloud::Fields broken = makePortfolio(user + QStringLiteral("bad"), QStringLiteral("Broken")).toMap();
    cloud::setField(broken, QStringLiteral("status"), Value("Draft"));
    cloud::setField(broken, QStringLiteral("userId"), Value(user));
    await(portfolioDoc(user + QStringLiteral("bad")).set(broken));
    const State failed = request(LoadPortfolios{context()});
    const auto* failure = std::get_if<PortfolioOperationFailed>(&failed);
    ASSERT_NE(failure, nullptr) << core::toText(failed).toStdString();
    EXPECT_TRUE(failure->message.startsWith(QStringLiteral("Server error: Failed to fetch portfolios: ")));
    // The failure state carries the earlier list as well, so a view can go on showing it together
    // with the message.
    EXPECT_EQ(failure->portfolios, before);
    EXPECT_EQ(bloc->portfolios(), before);

    // This failure comes from the repository too, so its text gets the same "Server error: "
    // prefix.
    const State missing = request(PublishPortfolio{context(), user + QStringLiteral("none")});
    EXPECT_EQ(std::get<PortfolioOperationFailed>(missing).message, QStringLiteral("Server error: Portfolio not found"));
}

TEST_F(PortfolioBlocTest, ThreeAttemptsThatHangEndInTheHandlersOwnFailureAfterWaitsOfTwoAndFourSeconds)
{
    makeBloc(virtualTime());
    signIn();
    repository->holdLoads = true; // never opened: every attempt hangs
    LogCapture log;
    bloc->add(LoadPortfolios{context()});
    // A waiter hears of an expired limit on a later pass of the event loop.
    ASSERT_TRUE(waitFor([&] {
        // Time moves inside the condition, one step per check, so the event loop runs between an
        // expiring limit and the next pause. Advancing in a plain loop would give the container no
        // chance to react.
        clock.advance();
        return !notices.empty();
    }));

    // Three attempts of 30 s with pauses of 2 s and 4 s between them make 30 + 2 + 30 + 4 + 30 =
    // 96 s. No pause follows the last attempt.
    EXPECT_EQ(clock.waits(), (std::vector<std::chrono::milliseconds>{30s, 2s, 30s, 4s, 30s}));
    EXPECT_EQ(clock.now(), 96s);
    EXPECT_EQ(repository->loads, 3);
    const QStringList attempts = log.linesStartingWith(QStringLiteral("load portfolios failed (attempt "));
    EXPECT_EQ(attempts, (QStringList{"load portfolios failed (attempt 1/3): load portfolios timed out",
                                     "load portfolios failed (attempt 2/3): load portfolios timed out",
                                     "load portfolios failed (attempt 3/3): load portfolios timed out"}));
    // The attempts are logged one by one, but the final error only once, after the last of them.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("Error loading portfolios: ")).size(), 1);
    EXPECT_EQ(core::toText(notices.back().outcome),
              QStringLiteral("PortfolioManagementState.loadPortfoliosFailed(message: Failed to load portfolios. Please "
                             "check your connection.)"));
    // Retries stay out of sight: the three attempts publish one loading state and one failure.
    EXPECT_EQ(caseNames(), (QStringList{"loadingPortfolios", "loadPortfoliosFailed"}));
    // Releases the held loads so that they do not stay suspended when the test ends.
    repository->loadGate.open();
}

// A timed-out creation may still have been stored, so the retry must write to the same document.
// That works only if the id is fixed before the first attempt; a new id per attempt would leave
// two portfolios.
TEST_F(PortfolioBlocTest, ACreationRetriedAfterATimeOutStoresOneDocument)
{
    makeBloc(virtualTime());
    const QString user = signIn();
    // The first attempt stores its document, but its answer comes too late.
    repository->holdCreates = true;
    // Only the first creation is held. The second one answers while the gate is still closed,
    // which lets the request finish.
    repository->heldCreate = 1;
    bloc->add(CreatePortfolio{context(), makePortfolio(QString(), QStringLiteral("Once"))});
    // The document must be stored before time moves on, otherwise the limit could expire on an
    // attempt that has written nothing.
    ASSERT_TRUE(waitFor([&] { return repository->createsAnswered == 1; }));
    ASSERT_EQ(storedCountOf(user), 1);
    clock.advance(); // the first attempt's 30 s are up
    // The 2 s pause appears as the second wait only after the container has handled the time-out.
    // Advancing before that would leave the pause still to run.
    ASSERT_TRUE(waitFor([&] { return clock.waits().size() == 2; }));
    clock.advance(); // and the wait of 2 s: the second attempt starts
    ASSERT_TRUE(waitFor([&] { return !notices.empty(); }));
    const auto* created = std::get_if<PortfolioCreated>(&notices.back().outcome);
    ASSERT_NE(created, nullptr) << core::toText(notices.back().outcome).toStdString();
    EXPECT_EQ(repository->creates, 2);
    // The last 30 s is the second attempt's own limit, which starts but is not reached.
    EXPECT_EQ(clock.waits(), (std::vector<std::chrono::milliseconds>{30s, 2s, 30s}));
    EXPECT_EQ(storedCountOf(user), 1);
    // The published portfolio must carry the id of the one stored document.
    EXPECT_TRUE(await(portfolioDoc(created->portfolio.id).get()).exists());
    repository->createGate.open();
}

// Follows one gallery through adding, replacing and removing, reading the stored document after
// each step. Items are matched by id where one is known and otherwise by position in the list, and
// their order values are kept as sent.
TEST_F(PortfolioBlocTest, GalleryItemsAreAppendedReplacedAndRemovedAsSent)
{
    const QString user = signIn();
    const QString id = user + QStringLiteral("g");
    PortfolioEntity p = makePortfolio(id, QStringLiteral("Gallery"));
    p.galleries = makeList<PortfolioGalleryItem>(
        {makeGalleryItem(QStringLiteral("1_0"), 0), makeGalleryItem(QStringLiteral("1_1"), 1),
         makeGalleryItem(QStringLiteral("1_2"), 2)});
    storePortfolio(p, user);
    load();
    // Reads the document again on each call, so the checks see what was stored and not what the
    // container holds.
    const auto storedGallery = [&] { return galleryOf(PortfolioModel::fromMap(storedFields(id))); };
    // Writes each item as id#order, so "2_0#3" is item 2_0 with order value 3, and one comparison
    // covers both the sequence and the order values.
    const auto ids = [](const QList<PortfolioGalleryItem>& items) {
        QStringList out;
        for (const auto& item : items)
            out << item.id + QLatin1Char('#') + QString::number(item.order);
        return out;
    };

    const State added = request(AddGalleryItem{context(), id,
                                               {makeGalleryItem(QStringLiteral("2_0"), 3), makeGalleryItem(QStringLiteral("2_1"), 4)}});
    ASSERT_TRUE(std::holds_alternative<PortfolioUpdated>(added)) << core::toText(added).toStdString();
    EXPECT_EQ(ids(storedGallery()), (QStringList{"1_0#0", "1_1#1", "1_2#2", "2_0#3", "2_1#4"}));
    // The cache must hold the same gallery as the document, without another load.
    EXPECT_EQ(ids(galleryOf(bloc->portfolios()[0])), ids(storedGallery()));

    // The position at the list's length is outside it: nothing is sent.
    const int updates = repository->updates;
    const size_t from = seen.size();
    // The gallery has five items, so positions 0 to 4 exist and 5 does not, and the id 9_9 belongs
    // to none of them.
    const State outside = request(UpdateGalleryItem{context(), id, makeGalleryItem(QStringLiteral("9_9"), 9), 5});
    EXPECT_EQ(std::get<PortfolioOperationFailed>(outside).message,
              QStringLiteral("Failed to update gallery item. Please try again."));
    // The refusal comes before the progress state, so "failed" is the only state published.
    EXPECT_EQ(caseNames(from), (QStringList{"failed"}));
    EXPECT_EQ(repository->updates, updates);

    // By id: the item is replaced where it stands, whatever position the sender counted.
    PortfolioGalleryItem retitled = makeGalleryItem(QStringLiteral("1_2"), 2).copyWith({.title = QStringLiteral("Vows")});
    // Position 0 is sent on purpose although 1_2 stands at index 2. The two checks below show that
    // index 2 got the title and index 0 was left alone.
    ASSERT_TRUE(std::holds_alternative<PortfolioUpdated>(request(UpdateGalleryItem{context(), id, retitled, 0})));
    EXPECT_EQ(storedGallery()[2].title, QStringLiteral("Vows"));
    EXPECT_EQ(storedGallery()[0].title, std::nullopt);

    // Removal keeps the other items' order values; by id it takes that item wherever it stands.
    ASSERT_TRUE(std::holds_alternative<PortfolioUpdated>(request(DeleteGalleryItem{context(), id, 1, std::nullopt})));
    // Removing index 1 takes out 1_1 and leaves the order values 0, 2, 3, 4, with a gap and no
    // renumbering.
    EXPECT_EQ(ids(storedGallery()), (QStringList{"1_0#0", "1_2#2", "2_0#3", "2_1#4"}));
    ASSERT_TRUE(std::holds_alternative<PortfolioUpdated>(
        request(DeleteGalleryItem{context(), id, 0, QStringLiteral("2_0")})));
    // Item 2_0 stood at index 2 while the request said 0, so the id decided.
    EXPECT_EQ(ids(storedGallery()), (QStringList{"1_0#0", "1_2#2", "2_1#4"}));
    // The same removal again finds no such id. It must fail and not fall back on index 0, which
    // would delete 1_0, an item the sender never meant.
    const State gone = request(DeleteGalleryItem{context(), id, 0, QStringLiteral("2_0")});
    EXPECT_EQ(std::get<PortfolioOperationFailed>(gone).message,
              QStringLiteral("Failed to delete gallery item. Please try again."));
    EXPECT_EQ(ids(storedGallery()), (QStringList{"1_0#0", "1_2#2", "2_1#4"}));

    // An unknown portfolio is reported with a message of its own, different from the one for an
    // unknown item.
    EXPECT_EQ(std::get<PortfolioOperationFailed>(request(AddGalleryItem{context(), QStringLiteral("elsewhere"), {}}))
                  .message,
              QStringLiteral("Portfolio not found"));
}

// Deleting a gallery item changes only the portfolio document; the image file it pointed to is
// left in storage.
TEST_F(PortfolioBlocTest, RemovingTheOnlyItemLeavesTheImageInStorage)
{
    const QString user = signIn();
    const QString id = user + QStringLiteral("i");
    const cloud::StorageReference image = cloud::Storage::instance().ref(
        QStringLiteral("portfolios/%1/%2/gallery/gallery_1_a.jpg").arg(user, id));
    await(image.putData(QByteArray("jpeg bytes")).result());
    PortfolioEntity p = makePortfolio(id, QStringLiteral("One image"));
    PortfolioGalleryItem item = makeGalleryItem(QStringLiteral("1_0"), 0);
    // The item gets the image's real download URL, so the container has everything it would need
    // to find the file.
    item.imageUrl = await(image.getDownloadURL());
    p.galleries = makeList<PortfolioGalleryItem>({item});
    storePortfolio(p, user);
    load();

    ASSERT_TRUE(std::holds_alternative<PortfolioUpdated>(request(DeleteGalleryItem{context(), id, 0, std::nullopt})));
    EXPECT_TRUE(galleryOf(PortfolioModel::fromMap(storedFields(id))).isEmpty());
    // The text "jpeg bytes" is 10 bytes long, so this shows that the file is still there and
    // whole.
    EXPECT_EQ(await(image.getMetadata()).size, 10);
}

// Two requests on the same portfolio must not overlap. If both started from the same copy, the
// later write could undo the earlier one, losing either the new name or the new image.
TEST_F(PortfolioBlocTest, ASaveAndAGalleryAddOfOnePortfolioRunOneAfterTheOther)
{
    const QString user = signIn();
    const QString id = user + QStringLiteral("s");
    storePortfolio(makePortfolio(id, QStringLiteral("Draft name")), user);
    const PortfolioEntity held = load()[0];

    // The editor saves its name from the portfolio it holds; the gallery adds an image meanwhile.
    repository->holdUpdates = true;
    PortfolioEntity edited = held;
    edited.name = QStringLiteral("Final name");
    // Only the name is listed as changed, so the save has no claim on the gallery or the
    // description.
    bloc->add(UpdatePortfolio{context(), edited, PortfolioFieldSet{PortfolioField::name}});
    // Waits until the save has reached the repository and its progress state is out, so that the
    // mark taken next lies after both.
    ASSERT_TRUE(waitFor([&] { return repository->updates == 1 && countSeen<UpdatingPortfolio>() == 1; }));
    const size_t from = seen.size();
    const size_t noticesBefore = notices.size();
    bloc->add(AddGalleryItem{context(), id, {makeGalleryItem(QStringLiteral("5_0"), 0)}});
    // The add waits for its turn: nothing of it shows while the save is under way.
    QCoreApplication::processEvents();
    // Two passes of the event loop give the add an opportunity to start too early, which the empty
    // list of new states would then disprove.
    QCoreApplication::processEvents();
    EXPECT_EQ(caseNames(from), QStringList{});
    EXPECT_EQ(repository->updates, 1);
    // The flag is cleared before the gate opens, so that the add's own update, which follows the
    // save, is not held as well.
    repository->holdUpdates = false;
    repository->updateGate.open();

    ASSERT_TRUE(waitFor([&] { return notices.size() == noticesBefore + 2; }));
    // Starting one entry before the mark brings in the save's progress state. The add's states
    // must all come after the save's result.
    EXPECT_EQ(caseNames(from - 1), (QStringList{"updatingPortfolio", "portfolioUpdated", "addingGalleryItems",
                                                "portfolioUpdated"}));
    const PortfolioEntity stored = PortfolioModel::fromMap(storedFields(id));
    // The add was sent while the save was pending, yet the document and the cache must both end up
    // with the new name and the new image.
    EXPECT_EQ(stored.name, QStringLiteral("Final name"));
    EXPECT_EQ(galleryOf(stored).size(), 1);
    EXPECT_EQ(bloc->portfolios()[0].name, QStringLiteral("Final name"));
    EXPECT_EQ(galleryOf(bloc->portfolios()[0]).size(), 1);

    // A later save of an old copy with its changed fields named keeps the image stored meanwhile.
    PortfolioEntity stale = held;
    // This copy dates from the first load, so it still has the name "Draft name" and lacks the
    // added image. As only the description is named, neither of those old values may be written
    // back.
    stale.description = QStringLiteral("New words");
    const State saved = request(UpdatePortfolio{context(), stale, PortfolioFieldSet{PortfolioField::description}});
    ASSERT_TRUE(std::holds_alternative<PortfolioUpdated>(saved));
    const PortfolioEntity after = PortfolioModel::fromMap(storedFields(id));
    EXPECT_EQ(after.description, QStringLiteral("New words"));
    EXPECT_EQ(after.name, QStringLiteral("Final name"));
    EXPECT_EQ(galleryOf(after).size(), 1);
}

// A state equal to the current one is not published again, so a view that waited for a state could
// wait forever. The notice is sent per request and names its sender, which lets each view learn
// its own outcome.
TEST_F(PortfolioBlocTest, EveryRequestGetsItsNoticeAlsoWhenItsStateWasNotPublishedAgain)
{
    signIn();
    QWidget other;
    const PortfolioEntity unnamed = makePortfolio(QString(), QString());
    // Both events are sent without waiting in between, and both fail in the same way because the
    // name is empty.
    bloc->add(CreatePortfolio{context(), unnamed});
    bloc->add(CreatePortfolio{core::ViewContext{&other}, unnamed});
    ASSERT_TRUE(waitFor([&] { return notices.size() == 2; }));
    // Two refusals with equal content show up as one published state but as two notices, in the
    // order sent.
    EXPECT_EQ(countSeen<PortfolioValidationError>(), 1);
    EXPECT_EQ(notices[0].sender, &sender);
    EXPECT_EQ(notices[1].sender, &other);
    EXPECT_EQ(notices[0].outcome, notices[1].outcome);
    EXPECT_EQ(std::get<PortfolioValidationError>(notices[1].outcome).message, QStringLiteral("Portfolio name is required"));
}

// A result that arrives after its user has signed out must not reach the cache or the published
// states, or the next user would see someone else's portfolio.
TEST_F(PortfolioBlocTest, SigningOutEmptiesTheCacheAndDropsResultsOfEarlierRequests)
{
    const QString user = signIn();
    const QString id = user + QStringLiteral("o");
    storePortfolio(makePortfolio(id, QStringLiteral("Private")), user);
    ASSERT_EQ(load().size(), 1);

    // Holding the update keeps its request open across the sign-out.
    repository->holdUpdates = true;
    bloc->add(UpdatePortfolio{context(), makePortfolio(id, QStringLiteral("Late")), std::nullopt});
    ASSERT_TRUE(waitFor([&] { return repository->updates == 1; }));
    signedInUser->setUser(std::nullopt);
    // Signing out is enough to bring back the initial state; no event is sent for it.
    ASSERT_TRUE(waitFor([&] { return std::holds_alternative<PortfolioInitial>(seen.back()); }));
    EXPECT_TRUE(bloc->portfolios().isEmpty());

    const size_t from = seen.size();
    repository->updateGate.open();
    // The first notice belongs to the load above and the second to the late update, which still
    // gets one even though its result is dropped.
    ASSERT_TRUE(waitFor([&] { return notices.size() == 2; }));
    // The late request ends with the initial state as its outcome and not with an update that no
    // longer applies.
    EXPECT_TRUE(std::holds_alternative<PortfolioInitial>(notices.back().outcome));
    EXPECT_EQ(caseNames(from), QStringList{});
    EXPECT_TRUE(bloc->portfolios().isEmpty());

    // Another user sees only their own.
    signedInUser->setUser(core::UserModel(core::UserFields{.id = makeUser()}));
    EXPECT_TRUE(load().isEmpty());
}

// Fixes the text forms and the equality of events and states. The other tests read case names and
// messages out of this text, so a change of format would affect them too.
TEST(PortfolioUnions, TextFormsPrintOptionalFieldsOnlyWhenSet)
{
    const PortfolioGalleryItem item = makeGalleryItem(QStringLiteral("1_0"), 0);
    // An empty context prints as unmounted, and an itemId that is not set leaves out its label as
    // well as its value.
    EXPECT_EQ(core::toText(PortfolioManagementEvent{DeleteGalleryItem{{}, QStringLiteral("p"), 2, std::nullopt}}),
              QStringLiteral("PortfolioManagementEvent.deleteGalleryItem(context: ViewContext(unmounted), portfolioId: "
                             "p, index: 2)"));
    EXPECT_EQ(core::toText(PortfolioManagementEvent{DeleteGalleryItem{{}, QStringLiteral("p"), 2, QStringLiteral("1_0")}}),
              QStringLiteral("PortfolioManagementEvent.deleteGalleryItem(context: ViewContext(unmounted), portfolioId: "
                             "p, index: 2, itemId: 1_0)"));
    EXPECT_EQ(core::toText(PortfolioManagementEvent{UpdateGalleryItem{{}, QStringLiteral("p"), item, 1}}),
              QStringLiteral("PortfolioManagementEvent.updateGalleryItem(context: ViewContext(unmounted), portfolioId: "
                             "p, galleryItem: ")
                  + item.toString() + QStringLiteral(", index: 1)"));
    const PortfolioEntity p = makePortfolio(QStringLiteral("p"), QStringLiteral("Name"));
    EXPECT_TRUE(core::toText(PortfolioManagementEvent{UpdatePortfolio{{}, p, PortfolioFieldSet{PortfolioField::theme}}})
                    .endsWith(QStringLiteral(", changes: [theme])")));
    // Without a set of changed fields, the text ends right after the portfolio, with no "changes"
    // label.
    EXPECT_TRUE(core::toText(PortfolioManagementEvent{UpdatePortfolio{{}, p, std::nullopt}})
                    .endsWith(p.toString() + QLatin1Char(')')));
    EXPECT_EQ(core::toText(PortfolioManagementState{PortfolioUpdated{p, {p}}}),
              QStringLiteral("PortfolioManagementState.portfolioUpdated(portfolio: ") + p.toString()
                  + QStringLiteral(", portfolios: [") + p.toString() + QStringLiteral("])"));
    // A state without fields keeps its empty parentheses, so cutting at the first parenthesis
    // still yields its name.
    EXPECT_EQ(core::toText(PortfolioManagementState{PortfolioInitial{}}), QStringLiteral("PortfolioManagementState.initial()"));

    // Equal portfolios in other lists are equal states; another list of a portfolio is not.
    EXPECT_EQ((PortfolioManagementState{PortfolioDeleted{{p}}}), (PortfolioManagementState{PortfolioDeleted{{p}}}));
    // The copy differs from the original only in its galleries, so the inequality below must come
    // from that field.
    const PortfolioEntity otherGallery = p.copyWith({.galleries = makeList<PortfolioGalleryItem>({})});
    EXPECT_NE((PortfolioManagementState{PortfolioDeleted{{p}}}),
              (PortfolioManagementState{PortfolioDeleted{{otherGallery}}}));
}

} // namespace
} // namespace kv::test
