/*
 * Runs the album bloc against the real embedded store and checks which states it shows, in which
 * order. An event goes through the bloc to the repository and on to the fixture's `store`, and the
 * states that come back are collected in `states`. Tests prepare data through the fixture's
 * helpers, which write past the bloc, so a project has to be loaded before the bloc knows its
 * albums. Each `send` names how many states it waits for, and the tests then look at the last
 * state or at a stretch of the list.
 */
#include "album_fixture.h"

#include "features/digital_album/data/repositories/digital_album_repository_impl.h"
#include "features/digital_album/presentation/bloc/digital_album_bloc.h"
#include "test_wait.h"

namespace kv::test {
namespace {

using namespace kv::digital_album;
using namespace kv::digital_album::album_state;
using album_event::AddPage;

class AlbumBlocTest : public AlbumTest {
protected:
    // The deleter does nothing because `store` is a member of the base fixture and must not be
    // freed by the pointer. Base members are destroyed after those of this class, so `store`
    // outlives the repository and the bloc.
    std::shared_ptr<DigitalAlbumRepository> repository = std::make_shared<DigitalAlbumRepositoryImpl>(
        std::shared_ptr<DigitalAlbumRemoteDatasource>(&store, [](auto*) {}));
    DigitalAlbumBloc bloc{repository,
                          std::make_shared<CreateDigitalAlbumUsecase>(repository),
                          std::make_shared<GetDigitalAlbumUsecase>(),
                          std::make_shared<AddPageToAlbumUsecase>(repository),
                          std::make_shared<GenerateDigitalAlbumUsecase>(repository),
                          std::make_shared<ShareDigitalAlbumUsecase>(repository)};
    std::vector<DigitalAlbumState> states;

    void SetUp() override
    {
        // Listening starts before a test sends anything. The state the bloc already has is not
        // recorded, so the first entry is the first answer to an event.
        bloc.listen([this](const DigitalAlbumState& s) { states.push_back(s); });
    }

    // Sends the event and waits until `count` more states have arrived.
    void send(DigitalAlbumEvent event, size_t count)
    {
        // Counted before the event is added, so a state that arrives at once is counted too.
        const size_t before = states.size();
        bloc.add(std::move(event));
        // Waits for at least `count` states, not exactly that many; a surplus one shows up where a
        // test compares the whole stretch with `caseNames`. A failed assertion here leaves just
        // this helper, and the test itself goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return states.size() >= before + count; }, 30000))
            << "states so far: " << caseNames().join(QStringLiteral(", ")).toStdString();
        ASSERT_TRUE(settle());
    }

    // Cuts each state's text at the first bracket: `DigitalAlbumState.failed(message: ...)`
    // becomes `DigitalAlbumState.failed`. With `from` set to an earlier `states.size()`, the list
    // holds only what came since.
    QStringList caseNames(size_t from = 0) const
    {
        QStringList names;
        for (size_t i = from; i < states.size(); ++i)
            names << core::toText(states[i]).section(QLatin1Char('('), 0, 0);
        return names;
    }

    // Needs at least one recorded state. If the last one is no failure, its text is returned with
    // a prefix, so a failed comparison shows what arrived instead.
    QString lastFailure() const
    {
        const auto* failed = core::as<Failed>(states.back());
        return failed ? failed->message : QStringLiteral("not failed: ") + core::toText(states.back());
    }

    void loadProject()
    {
        // Two states: loading, then either the loaded albums or the failure.
        send(album_event::Started{projectId}, 2);
    }
};

TEST_F(AlbumBlocTest, StartingTwiceShowsLoadingOnce)
{
    createAlbum();
    // The first event is added without waiting, so the second is queued right behind it. Two full
    // loads would give four states; three are expected because the second loading state does not
    // appear.
    bloc.add(album_event::Started{projectId});
    send(album_event::Started{projectId}, 3);
    // Each load reads new page lists, so the second list is a state of its own.
    EXPECT_EQ(caseNames(), QStringList({"DigitalAlbumState.loading", "DigitalAlbumState.loaded", "DigitalAlbumState.loaded"}));
    EXPECT_EQ(core::as<Loaded>(states.back())->albums.size(), 1);
}

TEST_F(AlbumBlocTest, CreatingPutsTheNewAlbumFirstOrReloads)
{
    createAlbum(QStringLiteral("First"));
    loadProject();
    send(album_event::CreateAlbum{projectId, QStringLiteral("Second"), std::nullopt}, 1);
    // Points into `states`, which may move its elements when it grows, so it must not be used
    // after the next `send`.
    const auto* created = core::as<AlbumCreated>(states.back());
    ASSERT_TRUE(created);
    EXPECT_EQ(created->albums.first().name, QStringLiteral("Second"));
    send(album_event::CreateAlbum{projectId, QStringLiteral("Third"), std::nullopt}, 1);
    ASSERT_TRUE(core::is<AlbumCreated>(states.back()));
    // First, Second and Third make three, whether the list was extended or read again.
    EXPECT_EQ(core::as<AlbumCreated>(states.back())->albums.size(), 3);
    // A name of blanks counts as no name, and the failure then carries no albums.
    send(album_event::CreateAlbum{projectId, QStringLiteral("  "), std::nullopt}, 1);
    EXPECT_EQ(lastFailure(), QStringLiteral("Validation failed"));
    EXPECT_EQ(core::toText(states.back()), QStringLiteral("DigitalAlbumState.failed(message: Validation failed, albums: null)"));
}

TEST_F(AlbumBlocTest, AddedPagesAnswerTheirCompletion)
{
    const QString id = createAlbum().id;
    loadProject();
    auto done = std::make_shared<album_event::AddPageCompletion>();
    // Nothing is expected to answer at this address: adding a page must succeed without the
    // picture being reachable.
    send(AddPage{id, QStringLiteral("http://127.0.0.1:1/x"), std::nullopt, 1, QStringLiteral("a.jpg"), 10, done}, 1);
    const auto* updated = core::as<AlbumUpdated>(states.back());
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->album.pageList().size(), 1);
    ASSERT_TRUE(done->isCompleted());
    EXPECT_EQ(await(done->result()).value().pageList().size(), 1);

    auto refused = std::make_shared<album_event::AddPageCompletion>();
    // The blank in the file name gets the page refused. The state shows the general text for a
    // failed add, while the completion hands its waiting caller the actual reason.
    send(AddPage{id, QStringLiteral("http://127.0.0.1:1/x"), std::nullopt, 2, QStringLiteral("bad name.jpg"), 10, refused}, 1);
    EXPECT_EQ(lastFailure(), DigitalAlbumBloc::contextualErrorMessage(QStringLiteral("add page"), QString()));
    EXPECT_EQ(await(refused->result()).failure()->message(), QStringLiteral("Validation failed"));
}

TEST_F(AlbumBlocTest, ReorderShowsTheNewOrderThenTheStoredOne)
{
    const QString id = createAlbum().id;
    for (int i = 1; i <= 3; ++i)
        addPage(id, QStringLiteral("http://127.0.0.1:1/x"), i);
    const QStringList ids = documentIds(id);
    // The album exists in the store, but the bloc has loaded nothing yet, so it has no list to
    // reorder.
    send(album_event::ReorderPages{id, {ids[0]}}, 1);
    EXPECT_EQ(lastFailure(), QStringLiteral("Cannot reorder pages: no albums loaded"));

    loadProject();
    const size_t from = states.size();
    send(album_event::ReorderPages{id, {ids[2], ids[0], ids[1]}}, 2);
    ASSERT_EQ(caseNames(from), QStringList({"DigitalAlbumState.albumUpdated", "DigitalAlbumState.albumUpdated"}));
    const auto orders = [](const DigitalAlbumState& s) {
        QList<int64_t> values;
        for (const auto& page : core::as<AlbumUpdated>(s)->album.pageList())
            values << page.order;
        return values;
    };
    EXPECT_EQ(idsOf(core::as<AlbumUpdated>(states[from])->album), QStringList({ids[2], ids[0], ids[1]}));
    // The first state is numbered from one and the stored one from zero. The page `ids[2]`, added
    // with order 3, therefore shows order 1 at first and order 0 once stored.
    EXPECT_EQ(orders(states[from]), QList<int64_t>({1, 2, 3}));
    EXPECT_EQ(orders(states[from + 1]), QList<int64_t>({0, 1, 2}));

    send(album_event::ReorderPages{QStringLiteral("other"), {}}, 1);
    EXPECT_EQ(lastFailure(), QStringLiteral("Album not found for reordering"));
}

TEST_F(AlbumBlocTest, AReorderNamingAForeignPageFailsAndWritesNothing)
{
    const QString id = createAlbum().id;
    for (int i = 1; i <= 3; ++i)
        addPage(id, QStringLiteral("http://127.0.0.1:1/x"), i);
    const QStringList before = documentIds(id);
    loadProject();
    const size_t from = states.size();
    // The unknown id stands between two valid ones, so a reorder that wrote as it went would have
    // moved a page before failing. A single state is expected: the new order must not be shown
    // even briefly.
    send(album_event::ReorderPages{id, {before[2], QStringLiteral("nope"), before[0]}}, 1);
    EXPECT_EQ(caseNames(from), QStringList({"DigitalAlbumState.failed"}));
    EXPECT_EQ(lastFailure(), QStringLiteral("Page not found: nope"));
    EXPECT_EQ(documentIds(id), before);
    // The page order is kept twice, in the page documents and in the album's array, and neither
    // may change.
    EXPECT_EQ(arrayIds(id), before);
}

TEST_F(AlbumBlocTest, AFailedReorderBringsBackTheAlbumsAsTheyWere)
{
    const QString id = createAlbum().id;
    addPage(id, QStringLiteral("http://127.0.0.1:1/x"), 1);
    loadProject();
    // A copy, because `states` grows below and a pointer into it could dangle.
    const Loaded before = *core::as<Loaded>(states.back());
    // Deletes the album without the bloc knowing, so the write fails after the new order has
    // already been shown.
    await(firestore.collection(QStringLiteral("digital_albums")).doc(id).remove());
    const size_t from = states.size();
    send(album_event::ReorderPages{id, documentIds(id)}, 2);
    // The return to the earlier albums is the last state; no failed state follows, unlike after a
    // failed generation.
    EXPECT_EQ(caseNames(from), QStringList({"DigitalAlbumState.albumUpdated", "DigitalAlbumState.loaded"}));
    EXPECT_EQ(*core::as<Loaded>(states.back()), before);
}

TEST_F(AlbumBlocTest, GenerationShowsGeneratingThenTheOutcome)
{
    const QString id = createAlbum().id;
    const QString picture = stored(albumFolder(id) + QStringLiteral("pages/p"), pictureBytes({200, 100}));
    addPage(id, picture, 1);
    // An album without pages, whose generation is bound to fail.
    const QString empty = createAlbum(QStringLiteral("Empty")).id;
    loadProject();
    size_t from = states.size();
    send(album_event::GenerateAlbum{id}, 2);
    ASSERT_EQ(caseNames(from), QStringList({"DigitalAlbumState.albumUpdated", "DigitalAlbumState.albumGenerated"}));
    EXPECT_EQ(core::as<AlbumUpdated>(states[from])->album.status, AlbumStatus::generating);
    EXPECT_EQ(core::as<AlbumGenerated>(states.back())->album.status, AlbumStatus::ready);

    // Loads again so that the bloc is in a loaded state, which the failed generation below has to
    // restore exactly.
    send(album_event::Started{projectId}, 2);
    const Loaded loaded = *core::as<Loaded>(states.back());
    from = states.size();
    // Three states: the album as generating, the albums as they were, then the failure.
    send(album_event::GenerateAlbum{empty}, 3);
    EXPECT_EQ(caseNames(from),
              QStringList({"DigitalAlbumState.albumUpdated", "DigitalAlbumState.loaded", "DigitalAlbumState.failed"}));
    EXPECT_EQ(*core::as<Loaded>(states[from + 1]), loaded);
    EXPECT_TRUE(lastFailure().startsWith(QStringLiteral("Failed to generate PDF: ")));
}

TEST_F(AlbumBlocTest, RemoveShareAndDelete)
{
    const QString id = createAlbum().id;
    const QString pageId = addPage(id, QStringLiteral("http://127.0.0.1:1/x"), 1).pageList().first().id;
    send(album_event::RemovePage{id, pageId}, 1);
    ASSERT_TRUE(core::is<AlbumUpdated>(states.back()));
    EXPECT_TRUE(core::as<AlbumUpdated>(states.back())->album.pageList().isEmpty());

    send(album_event::ShareAlbum{id}, 1);
    const auto* shared = core::as<AlbumShared>(states.back());
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->albums.first().status, AlbumStatus::shared);
    EXPECT_EQ(shared->albums.first().sharePin, shared->shareInfo.sharePin);
    // The PIN opens the shared album, so it must not appear in a state's printed text.
    EXPECT_FALSE(core::toText(states.back()).contains(shared->shareInfo.sharePin));

    // From a state without a project id, the album itself tells whose albums to show.
    createAlbum(QStringLiteral("Kept"));
    // The use cases can be null because this bloc receives nothing but a delete, which needs the
    // repository alone.
    DigitalAlbumBloc fresh{repository, nullptr, nullptr, nullptr, nullptr, nullptr};
    std::vector<DigitalAlbumState> seen;
    fresh.listen([&](const DigitalAlbumState& s) { seen.push_back(s); });
    fresh.add(album_event::DeleteAlbum{id});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, 30000));
    const auto* after = core::as<Loaded>(seen.back());
    ASSERT_TRUE(after) << core::toText(seen.back()).toStdString();
    EXPECT_EQ(after->projectId, projectId);
    ASSERT_EQ(after->albums.size(), 1);
    EXPECT_EQ(after->albums.first().name, QStringLiteral("Kept"));

    loadProject();
    send(album_event::DeleteAlbum{after->albums.first().id}, 1);
    // Deleting the last album ends in a loaded state with an empty list that still knows its
    // project.
    EXPECT_EQ(*core::as<Loaded>(states.back()), (Loaded{{}, projectId}));
}

TEST_F(AlbumBlocTest, LoadFailuresReadDifferentlyForStartAndRefresh)
{
    const QString broken = createAlbum().id;
    // A boolean in `updatedAt` makes the stored album unreadable, so the load itself fails.
    await(firestore.collection(QStringLiteral("digital_albums")).doc(broken).update(
        cloud::makeFields({{QStringLiteral("updatedAt"), Value(true)}})));
    loadProject();
    EXPECT_TRUE(lastFailure().startsWith(QStringLiteral("Failed to get albums: ")));
    send(album_event::Refresh{projectId}, 2);
    EXPECT_TRUE(lastFailure().startsWith(QStringLiteral("An error occurred: Failed to get albums: ")));
}

} // namespace
} // namespace kv::test
