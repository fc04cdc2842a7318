// The distribution container's handlers, state by state, against the real store.
#include "distribution_bloc_fixture.h"

#include "core/cloud/query.h"

#include <optional>
#include <utility>

namespace kv::test {
namespace {

using namespace distribution;
using namespace distribution::distribution_event;

using Step = std::pair<bool, double>;

// The upload flag and progress of every loaded state, in order; an error ends the list.
std::vector<Step> steps(const std::vector<DistributionState>& states, size_t from = 0)
{
    // States that are not loaded ones are passed over, so the list can be shorter than
    // states.size() - from. A test that must rule out other states compares the number of states
    // as well.
    std::vector<Step> out;
    for (size_t i = from; i < states.size(); ++i) {
        if (const auto* l = core::as<DistributionLoadedState>(states[i]))
            out.emplace_back(l->isUploading, l->uploadProgress);
    }
    return out;
}

// A size mismatch returns from this helper alone, which keeps the loop inside both lists while the
// calling test goes on. Progress is compared within 1e-9 because values such as 0.51 are fractions
// that a double need not hold exactly.
void expectSteps(const std::vector<Step>& actual, const std::vector<Step>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].first, expected[i].first);
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-9);
    }
}

// Keeps the order of the photo list, so comparing the result checks the order as well as the ids.
QStringList idsOf(const DistributionEntity& d)
{
    QStringList ids;
    for (const DistributionPhoto& photo : *d.photos)
        ids << photo.id;
    return ids;
}

// The store's own look-up, or one that fails with the given text and no code.
class LookUpFailingWith : public DistributionRemoteDatasource {
public:
    // With a text, a look-up fails with that text; with nullopt the base class answers from the
    // store. The object also inherits the real creation, so one source can be tried both through a
    // container's load and directly.
    explicit LookUpFailingWith(std::optional<QString> text)
        : DistributionRemoteDatasource(cloud::Firestore::instance(),
                                       cloud::Storage::instanceFor(cloud::CloudApp::options().storageBucket))
        , m_text(std::move(text))
    {
    }
    QCoro::Task<core::Result<DistributionModel>> getDistribution(QString projectId) override
    {
        // The qualified call is needed: a plain getDistribution here would call this override
        // again without end.
        if (!m_text)
            co_return co_await DistributionRemoteDatasource::getDistribution(projectId);
        // The text is passed on unchanged, so a test can compare a container's error with it word
        // for word.
        co_return core::makeServerFailure(*m_text);
    }

private:
    std::optional<QString> m_text;
};

// Asks the store directly rather than a datasource, so a duplicate document shows up in the count
// and an overridden look-up has no influence on it.
int storedFor(const QString& projectId)
{
    return int(await(cloud::Firestore::instance()
                         .collection(core::collections::distributions)
                         .where(QStringLiteral("projectId"), Value(projectId))
                         .get())
                   .docs()
                   .size());
}

// Sends nine events that need a loaded distribution to a container still in its initial state.
// None may emit a state, yet the upload must complete its handle, because a caller awaiting the
// result would otherwise wait forever.
TEST_F(DistributionBlocTest, EventsBeforeTheFirstLoadChangeNothing)
{
    // Shared between the event and the test, so the result can still be awaited once the event has
    // been consumed.
    auto handle = std::make_shared<UploadRunHandle>();
    const QString picture = file(QStringLiteral("early.jpg"));
    // The picture really exists, so the one photo counted as not stored is due to the missing load
    // and not to a missing file.
    writePicture(picture, 40, 30);
    for (DistributionEvent event :
         {DistributionEvent{UpdateDistributionInfo{QStringLiteral("n"), QStringLiteral("d")}},
          DistributionEvent{UploadPhotos{{picture}, handle}}, DistributionEvent{DeletePhoto{QStringLiteral("p")}},
          DistributionEvent{DeleteSelectedPhotos{{QStringLiteral("p")}}}, DistributionEvent{PublishDistribution{}},
          DistributionEvent{UnpublishDistribution{}}, DistributionEvent{TogglePhotoSelection{QStringLiteral("p")}},
          DistributionEvent{ClearPhotoSelection{}}, DistributionEvent{UpdateDistributionUrl{}}})
        bloc->add(event);
    // The events must be worked off before the checks: an empty state list proves nothing while
    // they may still be waiting.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(statesOf(bloc).empty());
    EXPECT_TRUE(core::is<distribution_state::DistributionInitial>(bloc->state()));
    // The hand-over waiting on the run hears that nothing was stored.
    ASSERT_TRUE(handle->isCompleted());
    // Nothing stored, one photo not stored, and no failure listed by file name, unlike a run on a
    // loaded distribution, which names its failed files.
    EXPECT_EQ(await(handle->result()), (UploadRunCounts{0, 1, {}}));
}

// Two loads for one new project are sent back to back, so both may find nothing and try to create.
// They must end on one shared document instead of one each.
TEST_F(DistributionBlocTest, AFirstLoadCreatesTheDistributionAndTwoContainersMakeOneDocument)
{
    const QString projectId = uniqueProjectId("first");
    auto other = makeBloc();
    bloc->add(LoadDistribution{projectId});
    other->add(LoadDistribution{projectId});
    // Both containers must be loaded before the store is counted, since one still loading could
    // yet add a document.
    ASSERT_TRUE(run([&] { return loaded(bloc) && loaded(other); }));

    EXPECT_TRUE(core::is<distribution_state::DistributionLoading>(statesOf(bloc).front()));
    const DistributionEntity& made = loaded(bloc)->distribution;
    // The test supplies nothing but the project id, so the name, user and remaining values checked
    // here are the ones the load fills in itself.
    EXPECT_EQ(made.name, QStringLiteral("Distribution"));
    EXPECT_EQ(made.userId, QStringLiteral("current_user"));
    EXPECT_TRUE(made.photos->isEmpty());
    EXPECT_FALSE(made.isPublished);
    EXPECT_TRUE(made.id.startsWith(QStringLiteral("dist_")));
    // Equal ids show that both containers took over the same document; the query below shows that
    // no second one was left behind in the store.
    EXPECT_EQ(loaded(other)->distribution.id, made.id);
    EXPECT_FALSE(loaded(bloc)->isUploading);
    EXPECT_EQ(loaded(bloc)->uploadProgress, 0.0);

    const cloud::QuerySnapshot stored = await(cloud::Firestore::instance()
                                                  .collection(core::collections::distributions)
                                                  .where(QStringLiteral("projectId"), Value(projectId))
                                                  .get());
    EXPECT_EQ(stored.docs().size(), 1u);
}

// Follows one run of two files, a failing one and a good one, through each state it emits. The
// failure must not stop the second file, must not turn the run into an error state, and must still
// be reported through the handle.
TEST_F(DistributionBlocTest, AnUploadWhoseFirstFileFailsStepsThroughItsProgressAndEndsRefreshed)
{
    const DistributionModel d = storedDistribution("upload");
    ASSERT_TRUE(loadFor(bloc, d.projectId));
    // This id need not belong to a photo: it only marks the selection, so the test can see at
    // which state the run drops it.
    bloc->add(TogglePhotoSelection{QStringLiteral("kept")});
    ASSERT_TRUE(run([&] {
        return lastDelivered(bloc) && lastDelivered(bloc)->selectedPhotos == QStringList{QStringLiteral("kept")};
    }));
    // Taken only after the selection has been delivered, as its state would otherwise be counted
    // among those of the run.
    const size_t before = statesOf(bloc).size();

    writeBytes(file(QStringLiteral("first.gif")), "GIF89a");
    writePicture(file(QStringLiteral("second.jpg")), 64, 48);
    auto handle = std::make_shared<UploadRunHandle>();
    bloc->add(UploadPhotos{{file(QStringLiteral("first.gif")), file(QStringLiteral("second.jpg"))}, handle});
    ASSERT_TRUE(run([&] { return handle->isCompleted(); }));
    ASSERT_TRUE(settle());

    const std::vector<DistributionState>& all = statesOf(bloc);
    // With two files each has a share of one half: file i first shows i / 2 + 0.01, which gives
    // 0.01 and 0.51. The progress is not monotonic, as 0.51 is followed by 0.5, and the upload
    // flag is set in two of the nine states only, so neither can serve alone as a sign that a run
    // is going on.
    expectSteps(steps(all, before), {{true, 0.0}, {false, 0.01}, {false, 0.51}, {true, 0.5}, {false, 1.0},
                                     {false, 1.0}, {false, 0.0}, {false, 0.0}, {false, 0.0}});
    // The step list passes over states that are not loaded ones; nine states for nine steps shows
    // that no loading or error state came in between. It also guards the fixed indexes used below.
    ASSERT_EQ(all.size(), before + 9);
    // Photo list and selection along the run: the start state's until the refresh.
    const auto& stored = std::get<DistributionLoadedState>(all[before + 6]);
    // Index 6 is the first state back at progress 0.0. It already shows the one stored photo but
    // still holds the old selection; index 7 is the refreshed state, which clears the selection.
    EXPECT_EQ(stored.distribution.photos->size(), 1);
    EXPECT_EQ(stored.selectedPhotos, QStringList{QStringLiteral("kept")});
    const auto& refreshed = std::get<DistributionLoadedState>(all[before + 7]);
    EXPECT_EQ(refreshed.distribution.photos->size(), 1);
    EXPECT_EQ(refreshed.distribution.photos->front().name, QStringLiteral("second.jpg"));
    EXPECT_TRUE(refreshed.selectedPhotos.isEmpty());
    EXPECT_EQ(readBack(d.id).photos->size(), 1);

    // One stored and one not, with the reason given for the file that failed. The order is stored,
    // not stored, then the list of failures.
    EXPECT_EQ(await(handle->result()),
              (UploadRunCounts{1, 1, {{QStringLiteral("first.gif"), QStringLiteral("not a JPEG, PNG or WebP file")}}}));
    EXPECT_EQ(leftCopies(), 0);
    // The pause after each file's first progress state.
    EXPECT_GE(std::count(clock.waits().begin(), clock.waits().end(), DistributionBloc::kFilePause), 2);
}

// Covers runs in which no file is stored, the situation that ends in an error state rather than a
// loaded one. The message shown to the user is shortened, while the handle's result names every
// file.
TEST_F(DistributionBlocTest, FailedUploadsTellWhy)
{
    struct Case {
        const char* name;
        int failing;
        int missing;
        QString message;
    };
    const QString invalid = QStringLiteral("Invalid image file type");
    // A single arg call replaces every %1, so the one text fills all three places.
    const QString three = QStringLiteral("Upload failed: Photo 1: %1; Photo 2: %1; Photo 3: %1").arg(invalid);
    // The message names at most three failed uploads and ends in "..." when there are more: five
    // failures give the same three entries plus the dots. In the second case the missing file is
    // neither named nor hinted at by dots, so only files that were tried count here.
    const std::vector<Case> cases{
        {"only missing files", 0, 2, QStringLiteral("No valid files found to upload")},
        {"three failing files", 3, 1, three},
        {"five failing files", 5, 0, three + QStringLiteral("...")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own container, because the error state that ends one case ignores
        // everything but a load.
        auto fresh = makeBloc();
        const DistributionModel d = storedDistribution("failing");
        ASSERT_TRUE(loadFor(fresh, d.projectId));
        const size_t before = statesOf(fresh).size();
        QStringList paths;
        for (int i = 0; i < c.failing; ++i) {
            paths << file(QStringLiteral("%1_%2.gif").arg(c.name).arg(i));
            writeBytes(paths.back(), "GIF89a");
        }
        for (int i = 0; i < c.missing; ++i)
            paths << file(QStringLiteral("%1_gone_%2.jpg").arg(c.name).arg(i));
        auto handle = std::make_shared<UploadRunHandle>();
        fresh->add(UploadPhotos{paths, handle});
        ASSERT_TRUE(run([&] { return handle->isCompleted(); }));
        ASSERT_TRUE(settle());

        const std::vector<DistributionState>& all = statesOf(fresh);
        ASSERT_TRUE(core::is<DistributionFailedState>(all.back()));
        EXPECT_EQ(std::get<DistributionFailedState>(all.back()).message, c.message);
        // With only missing files the run shows its opening state and then the error; no per-file
        // progress appears in between.
        if (c.failing == 0)
            expectSteps(steps(all, before), {{true, 0.0}});
        // Each file not stored, named with its problem: the missing ones as the run drops them.
        QList<FailedPhoto> failures;
        // The missing files come first in the result although they were added to the paths last,
        // since they are dropped before the remaining files are tried.
        for (int i = 0; i < c.missing; ++i)
            failures.append({QStringLiteral("%1_gone_%2.jpg").arg(c.name).arg(i), QStringLiteral("the file no longer exists")});
        for (int i = 0; i < c.failing; ++i)
            failures.append({QStringLiteral("%1_%2.gif").arg(c.name).arg(i), QStringLiteral("not a JPEG, PNG or WebP file")});
        // Dropped files count as not stored: three failing and one missing give 0 stored, 4 not
        // stored and four named failures.
        EXPECT_EQ(await(handle->result()), (UploadRunCounts{0, c.failing + c.missing, failures}));
        // After an error nothing but a load acts.
        fresh->add(TogglePhotoSelection{QStringLiteral("x")});
        const size_t ended = all.size();
        ASSERT_TRUE(settle());
        EXPECT_EQ(statesOf(fresh).size(), ended);
    }
}

// The upload must outlive its container. Closing and destroying are tried in turn; in both cases
// the two photos reach the store, the handle completes and the ended container emits nothing more.
TEST_F(DistributionBlocTest, ClosingOrDestroyingTheContainerDuringAnUploadLetsItStoreEveryPhoto)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        auto container = makeBloc();
        // Serves as the key into the recorded states after the container is gone; from then on the
        // address is only compared, never dereferenced.
        const DistributionBloc* raw = container.get();
        const DistributionModel d = storedDistribution("closing");
        ASSERT_TRUE(loadFor(container, d.projectId));
        writePicture(file(QStringLiteral("a.jpg")), 64, 48);
        writePicture(file(QStringLiteral("b.jpg")), 64, 48);
        auto handle = std::make_shared<UploadRunHandle>();
        container->add(UploadPhotos{{file(QStringLiteral("a.jpg")), file(QStringLiteral("b.jpg"))}, handle});
        // Progress above zero means that the run has begun its first file, so the container ends
        // in the middle of the upload and not before it.
        ASSERT_TRUE(waitFor([&] { return loaded(container)->uploadProgress > 0; }));
        if (destroy) {
            // The fixture's list shares ownership, so its entry has to go too or the reset would
            // not destroy the container. The erase comes first because it finds the entry by
            // comparing with the pointer that the reset empties.
            std::erase(blocs, container);
            container.reset();
        } else {
            container->close();
        }
        // Read after the container has ended; any state the continuing upload still emitted would
        // raise this number.
        const size_t atEnd = states[raw].size();
        ASSERT_TRUE(run([&] { return handle->isCompleted(); }));
        EXPECT_EQ(await(handle->result()), (UploadRunCounts{2, 0, {}}));
        EXPECT_EQ(readBack(d.id).photos->size(), 2);
        EXPECT_EQ(states[raw].size(), atEnd);
        EXPECT_EQ(leftCopies(), 0);
    }
}

// Deletes one of two photos while the deleted one is selected, and follows the four states from
// the first progress back to 0.0.
TEST_F(DistributionBlocTest, DeletingOnePhotoStepsThroughItsProgressAndKeepsTheSelection)
{
    const DistributionModel d = storedWithPhotos({QStringLiteral("photo_a"), QStringLiteral("photo_b")});
    ASSERT_TRUE(loadFor(bloc, d.projectId));
    bloc->add(TogglePhotoSelection{QStringLiteral("photo_a")});
    ASSERT_TRUE(run([&] { return lastDelivered(bloc) && !lastDelivered(bloc)->selectedPhotos.isEmpty(); }));
    const size_t before = statesOf(bloc).size();

    bloc->add(DeletePhoto{QStringLiteral("photo_a")});
    // Waiting for at least four states and then settling lets a surplus fifth one arrive, which
    // the exact comparison of the step list would then reject.
    ASSERT_TRUE(run([&] { return statesOf(bloc).size() >= before + 4; }));
    ASSERT_TRUE(settle());
    expectSteps(steps(statesOf(bloc), before), {{true, 0.1}, {false, 0.3}, {false, 0.7}, {false, 0.0}});
    EXPECT_EQ(idsOf(loaded(bloc)->distribution), QStringList{QStringLiteral("photo_b")});
    // The deleted photo's id stays selected: a single deletion changes the photo list only and
    // does not prune the selection.
    EXPECT_EQ(loaded(bloc)->selectedPhotos, QStringList{QStringLiteral("photo_a")});
    EXPECT_EQ(idsOf(readBack(d.id)), QStringList{QStringLiteral("photo_b")});
}

TEST_F(DistributionBlocTest, DeletingSelectedPhotosKeepsThoseThatFailedShownAndSelected)
{
    // A backslash is no valid storage path, so that photo's deletion fails.
    const QString bad = QStringLiteral("photo\\b");
    // The failing photo stands in the middle, so the test also shows that the deletion goes on to
    // the photo after it.
    const DistributionModel d = storedWithPhotos({QStringLiteral("photo_a"), bad, QStringLiteral("photo_c")});
    ASSERT_TRUE(loadFor(bloc, d.projectId));
    for (const QString& id : {QStringLiteral("photo_a"), bad, QStringLiteral("photo_c")})
        bloc->add(TogglePhotoSelection{id});
    ASSERT_TRUE(run([&] { return lastDelivered(bloc) && lastDelivered(bloc)->selectedPhotos.size() == 3; }));
    const size_t before = statesOf(bloc).size();

    bloc->add(DeleteSelectedPhotos{loaded(bloc)->selectedPhotos});
    ASSERT_TRUE(run([&] { return statesOf(bloc).size() >= before + 6; }));
    ASSERT_TRUE(settle());
    // Three photos give six states, and only the first has the flag set. The failed deletion adds
    // no error state to the sequence.
    expectSteps(steps(statesOf(bloc), before),
                {{true, 0.1}, {false, 0.1}, {false, 0.3}, {false, 0.3}, {false, 0.7}, {false, 0.0}});
    const DistributionLoadedState* done = loaded(bloc);
    EXPECT_EQ(idsOf(done->distribution), QStringList{bad});
    EXPECT_EQ(done->selectedPhotos, QStringList{bad});
    // A partial failure is told through the notice of a loaded state, so the container stays
    // usable and the user can retry with the photo that is still selected.
    EXPECT_EQ(done->notice, QStringLiteral("Failed to delete 1 photo(s)"));
    EXPECT_EQ(idsOf(readBack(d.id)), QStringList{bad});
}

TEST_F(DistributionBlocTest, PublishingUnpublishingAndSelectingChangeOnlyWhatTheyOwn)
{
    const DistributionModel d = storedDistribution("publish");
    ASSERT_TRUE(loadFor(bloc, d.projectId));
    const QString link = QStringLiteral("/app/distributions/") + d.id;

    // The second round publishes what is already published and must emit a state again. That is
    // why the wait counts states: isPublished is true from the first round on and would end the
    // wait at once.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const size_t before = statesOf(bloc).size();
        bloc->add(PublishDistribution{});
        ASSERT_TRUE(run([&] { return statesOf(bloc).size() >= before + 1; }));
        EXPECT_TRUE(loaded(bloc)->distribution.isPublished);
        // Only the end of the link is compared, since its beginning comes from the deployment
        // settings.
        EXPECT_TRUE(loaded(bloc)->distribution.shareUrl.value_or(QString()).endsWith(link));
        EXPECT_TRUE(loaded(bloc)->distribution.publishedAt.has_value());
    }
    EXPECT_TRUE(readBack(d.id).isPublished);

    bloc->add(UnpublishDistribution{});
    ASSERT_TRUE(run([&] { return lastDelivered(bloc) && !lastDelivered(bloc)->distribution.isPublished; }));
    // The state keeps the former link until the next load; the store clears it.
    EXPECT_TRUE(loaded(bloc)->distribution.shareUrl.value_or(QString()).endsWith(link));
    EXPECT_TRUE(loaded(bloc)->distribution.publishedAt.has_value());
    EXPECT_FALSE(readBack(d.id).isPublished);

    const QStringList selection = loaded(bloc)->selectedPhotos;
    const size_t before = statesOf(bloc).size();
    bloc->add(TogglePhotoSelection{QStringLiteral("p1")});
    bloc->add(TogglePhotoSelection{QStringLiteral("p1")});
    // Adding and then removing the same id must emit two separate states. The first holds exactly
    // p1, the second equals the selection from before.
    ASSERT_TRUE(run([&] { return statesOf(bloc).size() >= before + 2; }));
    EXPECT_EQ(std::get<DistributionLoadedState>(statesOf(bloc)[before]).selectedPhotos, QStringList{QStringLiteral("p1")});
    EXPECT_EQ(loaded(bloc)->selectedPhotos, selection);

    bloc->add(UpdateDistributionInfo{QStringLiteral("Wedding"), std::nullopt});
    ASSERT_TRUE(run([&] { return loaded(bloc)->distribution.name == QStringLiteral("Wedding"); }));
    EXPECT_EQ(readBack(d.id).name, QStringLiteral("Wedding"));
}

// Creation may follow only from the store's own empty answer. A failure whose text merely contains
// or equals "Distribution not found" must end in an error, because creating then could add a
// second document beside one that could not be read.
TEST_F(DistributionBlocTest, OnlyALookUpThatFindsNoDistributionMakesOne)
{
    struct Case {
        const char* name;
        // None: the store's own look-up, which finds nothing for a new project.
        std::optional<QString> lookUpFailure;
    };
    const Case cases[] = {
        {"nothing stored for the project", std::nullopt},
        {"a fetch failure naming the words", QStringLiteral("Failed to fetch distribution: Distribution not found in the index")},
        {"the words alone", QStringLiteral("Distribution not found")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString projectId = uniqueProjectId("lookup");
        auto source = std::make_shared<LookUpFailingWith>(c.lookUpFailure);
        // Replaced before makeBloc so that the new container works on this source; the fixture's
        // own container plays no part here.
        repository = std::make_shared<DistributionRepositoryImpl>(source);
        auto container = makeBloc();
        container->add(LoadDistribution{projectId});
        // Accepts either end state, so a wrong outcome fails at the checks below with a clear
        // message instead of running out the wait.
        ASSERT_TRUE(run([&] { return loaded(container) || core::is<DistributionFailedState>(container->state()); }));
        if (c.lookUpFailure) {
            const auto* failed = core::as<DistributionFailedState>(container->state());
            ASSERT_TRUE(failed) << "a distribution was made";
            EXPECT_EQ(failed->message, *c.lookUpFailure);
        } else {
            EXPECT_EQ(loaded(container)->distribution.projectId, projectId);
        }

        // The datasource's own creation looks first too: it stores one only when none was found.
        const core::Result<DistributionEntity> made =
            await(source->createDistribution(DistributionEntity(newDistribution(projectId))));
        // In the first case the load has already stored a document, so this second creation
        // succeeds by finding it and the count stays at 1. In the failing cases neither the load
        // nor the direct call may write, which leaves 0.
        EXPECT_EQ(made.isValue(), !c.lookUpFailure);
        EXPECT_EQ(storedFor(projectId), c.lookUpFailure ? 0 : 1);
    }
}

} // namespace
} // namespace kv::test
