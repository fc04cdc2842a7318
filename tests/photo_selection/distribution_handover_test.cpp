// Handing the picked files to the distribution: the confirmation, the filter, the names already
// there, and the application-wide container's upload followed until its run ends.
#include "features/distribution/data/datasources/distribution_remote_datasource.h"
#include "features/distribution/data/repositories/distribution_repository_impl.h"
#include "features/distribution/presentation/bloc/distribution_bloc.h"
#include "features/photo_selection/presentation/widgets/handover/distribution_handover.h"
#include "features/photo_selection/presentation/widgets/handover/distribution_handover_dialog.h"
#include "handover_fixture.h"

#include <QHostAddress>
#include <QPushButton>
#include <QTcpServer>

namespace kv::test {
namespace {

namespace dist = distribution;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Finishes without suspending on a timer, so each pause that the container, its photo processing
// or the face service asks for costs no time, neither real nor on the test clock. Only the
// hand-over's own waits then need the clock moved.
QCoro::Task<void> noWait(milliseconds)
{
    co_return;
}

// Where no face service listens: photos go without face data.
QString closedFaceEndpoint()
{
    // Port 0 lets the system pick a free port. The number has to be read while the probe listens,
    // since a closed server reports 0; closing it then leaves a port where connections are refused
    // straight away.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/v1/face-recognition/").arg(port);
}

// The real repository, whose reads can be held back or fail and whose uploads can be held.
class GatedDistributionRepo : public dist::DistributionRepository {
public:
    // Calls pass through to the inner repository until a test sets one of the fields below, so
    // what the tests find stored has gone through the real upload code.
    explicit GatedDistributionRepo(std::shared_ptr<dist::DistributionRepository> inner) : m_inner(std::move(inner)) {}

    // Gates are borrowed, and null means the call is not held. A test that sets one keeps the Gate
    // alive for as long as a call may be waiting on it, and opens it before the Gate goes out of
    // scope.
    Gate* readGate = nullptr;
    Gate* uploadGate = nullptr;
    // Set just before an upload suspends on its gate and never set back. A test waits for it to
    // know that the run has got as far as the upload.
    bool uploadWaiting = false;
    // While one of these holds a text, every call of its kind fails with it and the inner
    // repository is not reached. Setting it back to nullopt restores the real behaviour.
    std::optional<QString> readFailure;
    std::optional<QString> uploadFailure;

    // The gate comes before the failure check, so a failure set while a read is held still applies
    // once the gate opens.
    QCoro::Task<core::Result<dist::DistributionEntity>> getDistribution(QString projectId) override
    {
        if (readGate)
            co_await readGate->wait();
        if (readFailure)
            co_return core::makeServerFailure(*readFailure);
        co_return co_await m_inner->getDistribution(projectId);
    }
    QCoro::Task<core::Result<dist::DistributionEntity>> createDistribution(dist::DistributionEntity d) override
    {
        // Without co_await this is no coroutine: the inner task is handed on as it is. The other
        // plain overrides do the same.
        return m_inner->createDistribution(std::move(d));
    }
    QCoro::Task<core::Result<dist::DistributionEntity>> updateDistribution(dist::DistributionEntity d) override
    {
        return m_inner->updateDistribution(std::move(d));
    }
    QCoro::Task<core::Result<QString>> publishDistribution(QString id) override
    {
        return m_inner->publishDistribution(std::move(id));
    }
    QCoro::Task<core::Result<bool>> unpublishDistribution(QString id) override
    {
        return m_inner->unpublishDistribution(std::move(id));
    }
    QCoro::Task<core::Result<QString>> updateDistributionUrl(QString id) override
    {
        return m_inner->updateDistributionUrl(std::move(id));
    }
    // With a failure set nothing is stored, because the call returns before the inner upload. The
    // container sees the same kind of result as from a repository that failed by itself.
    QCoro::Task<core::Result<QList<dist::DistributionPhoto>>> uploadPhotos(QString id, QList<dist::PhotoData> photos) override
    {
        if (uploadGate) {
            uploadWaiting = true;
            co_await uploadGate->wait();
        }
        if (uploadFailure)
            co_return core::makeServerFailure(*uploadFailure);
        co_return co_await m_inner->uploadPhotos(std::move(id), std::move(photos));
    }
    QCoro::Task<core::Result<bool>> deletePhoto(QString id, QString photoId) override
    {
        return m_inner->deletePhoto(std::move(id), std::move(photoId));
    }

private:
    std::shared_ptr<dist::DistributionRepository> m_inner;
};

// Runs the hand-over against a container built on the gated repository. The test clock drives the
// run's waits, while the container's own sleeps end at once, so the closing times measured here
// belong to the hand-over alone.
class DistributionHandOverTest : public HandOverTest {
protected:
    void SetUp() override
    {
        // The base goes first because the lines below use its window and the registered data
        // source.
        HandOverTest::SetUp();
        repo = std::make_shared<GatedDistributionRepo>(std::make_shared<dist::DistributionRepositoryImpl>(
            core::sl.getShared<dist::DistributionRemoteDatasource>()));
        distribution = std::make_shared<dist::DistributionBloc>(
            repo, dist::DistributionBloc::Options{
                      .processing = {.faceService = dist::FaceRecognitionApiService(closedFaceEndpoint(), &noWait),
                                     .sleep = &noWait},
                      .sleep = &noWait});
        // Puts this container into the window's provider scope, so that the hand-over works with
        // the same object whose state the tests read and to which they add events.
        window->findChild<core::ProviderScope*>()->provideValue(distribution);
    }
    void TearDown() override
    {
        // Reverse order of the set-up: the container is closed before the base takes down what it
        // was built on.
        distribution->close();
        HandOverTest::TearDown();
    }

    handover::DistributionHandOverDialog* confirmation() const
    {
        // A dialog that has been hidden can still be a child of the window, so being found is not
        // enough. Null means that no confirmation is on screen.
        auto* dialog = window->findChild<handover::DistributionHandOverDialog*>();
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }
    bool progressShown() const { return progressDialog() && progressDialog()->isVisible(); }
    size_t askedFor(milliseconds wait) const
    {
        // The clock keeps waits that have already passed, so this count grows over a whole test.
        // Callers compare it with an earlier count to notice a new wait.
        return size_t(std::count(clock.waits().begin(), clock.waits().end(), wait));
    }
    // Presses "Add to Distribution", then "Upload to Distribution", and lets the first second
    // pass once the run waits in it (and, unless held, the first load has ended).
    void startHandOver(bool firstLoadEnds = true)
    {
        handOver->distributionButton()->click();
        ASSERT_TRUE(confirmation());
        // Counted before the click, as an earlier hand-over in the same test has left its own
        // one-second waits in the list.
        const size_t firstWaits = askedFor(seconds(1));
        // Afterwards front() and back() of these lists belong to this run. The snack bars are
        // kept, so tests with several runs count them: the second run is over when there are two.
        maps.clear();
        lines.clear();
        confirmation()->uploadButton()->click();
        // The clock may move only once the run has asked for its second; moved earlier, it would
        // have no such wait to end.
        ASSERT_TRUE(waitFor([&] { return askedFor(seconds(1)) > firstWaits; }));
        ASSERT_TRUE(settle());
        if (firstLoadEnds)
            ASSERT_TRUE(waitFor([&] {
                // An error state ends this wait as well as a loaded one, so runs whose first load
                // fails get past it too. The names already stored are known to the run only if the
                // load ends before the second does.
                return !std::holds_alternative<dist::distribution_state::DistributionLoading>(distribution->state());
            }));
        clock.advance();
    }
    // Moves the clock until the progress dialog closes; how long that took.
    milliseconds closedAfter()
    {
        // Measured on the test clock, not in real time. The limit of 20 steps turns a dialog that
        // stays open into -1 instead of an endless loop, and one already closed gives 0.
        const milliseconds from = clock.now();
        for (int i = 0; i < 20 && progressShown(); ++i) {
            EXPECT_TRUE(settle());
            clock.advance();
            EXPECT_TRUE(settle());
        }
        return progressShown() ? milliseconds(-1) : clock.now() - from;
    }
    bool statusSeen(const QString& status) const { return statuses().contains(status); }
    int storedPhotos()
    {
        // -1 stands for any state other than loaded, which keeps an error or a running load apart
        // from a distribution with 0 photos.
        const auto* loaded = std::get_if<dist::distribution_state::DistributionLoaded>(&distribution->state());
        return loaded ? int(loaded->distribution.photos->size()) : -1;
    }

    std::shared_ptr<GatedDistributionRepo> repo;
    std::shared_ptr<dist::DistributionBloc> distribution;
};

TEST_F(DistributionHandOverTest, StatusesFollowTheUploadAndTheRunEndsOnTheContainersReport)
{
    const QString projectId = uniqueId();
    openWithPicks(projectId, {pick(projectFile(projectId, QStringLiteral("a.jpg"), pictureOf({64, 48}))),
                              pick(projectFile(projectId, QStringLiteral("b.jpg"), pictureOf({64, 48}))),
                              pick(projectFile(projectId, QStringLiteral("c.png"), pictureOf({64, 48}, "PNG")))});
    startHandOver();
    EXPECT_FALSE(confirmation());
    ASSERT_TRUE(waitFor([&] { return statusSeen(QStringLiteral("Upload completed!")); }))
        << statuses().join(QLatin1Char('|')).toStdString();

    // Drops repeats that follow each other, as several reports can carry the same status. A status
    // that came back later would still be listed twice and fail the comparison.
    QStringList distinct;
    for (const QString& status : statuses()) {
        if (distinct.isEmpty() || distinct.back() != status)
            distinct << status;
    }
    // One file of three is 33.3 and reads 33%. No 100% is expected, since the end of the third
    // file shows as the completed status.
    EXPECT_EQ(distinct, QStringList({"Loading distribution...", "Uploading files to distribution...",
                                     "Uploading files to distribution... 0%", "Uploading files to distribution... 33%",
                                     "Uploading files to distribution... 66%", "Upload completed!"}));
    // The progress line rounds, the status cuts: two thirds read 2 of 3 and 66 per cent.
    for (size_t i = 0; i < maps.size(); ++i) {
        // Maps and lines are cleared together and share an index, so lines[i] is what the dialog
        // showed for maps[i]. The list compared above makes sure that a 66% entry exists.
        if (maps[i].status.endsWith(QLatin1String("66%"))) {
            EXPECT_EQ(lines[i].progress, QStringLiteral("Progress: 2 of 3 files"));
            EXPECT_EQ(lines[i].ring, QStringLiteral("66%"));
        }
    }
    EXPECT_EQ(lines.back().outcome, QStringLiteral("3 success"));
    EXPECT_TRUE(progressDialog()->closeButton()->isVisible());
    EXPECT_EQ(snackBars.texts(), QStringList({"Successfully uploaded 3 files to distribution"}));
    EXPECT_EQ(snackBars.shown.back().colour, core::AppColors::success.name());
    EXPECT_EQ(storedPhotos(), 3);

    // The dialog closes three seconds after the end.
    EXPECT_EQ(closedAfter(), seconds(3));
}

TEST_F(DistributionHandOverTest, NamesAlreadyThereAreSkippedButCountedAndAllPresentClosesAfterTwoSeconds)
{
    const QString projectId = uniqueId();
    const Pick a = pick(projectFile(projectId, QStringLiteral("a.jpg"), pictureOf({64, 48})));
    const Pick b = pick(projectFile(projectId, QStringLiteral("b.jpg"), pictureOf({64, 48})));
    // Lies in a subfolder, and the third run must still recognise it as already stored.
    const Pick c = pick(projectFile(projectId, QStringLiteral("sub/c.jpg"), pictureOf({64, 48})));
    openWithPicks(projectId, {a});
    startHandOver();
    ASSERT_TRUE(waitFor([&] { return snackBars.shown.size() == 1; }));
    ASSERT_EQ(storedPhotos(), 1);

    openWithPicks(projectId, {a, b, c});
    startHandOver();
    ASSERT_TRUE(waitFor([&] { return snackBars.shown.size() == 2; })) << statuses().join(QLatin1Char('|')).toStdString();
    // Three valid files reported, two sent.
    EXPECT_EQ(snackBars.shown.back().text, QStringLiteral("Successfully uploaded 3 files to distribution"));
    // One of the three is already stored, so 3 - 1 = 2 are sent, while the snack bar counts all
    // three as uploaded.
    EXPECT_EQ(maps.front().total, 2);
    EXPECT_EQ(storedPhotos(), 3);

    openWithPicks(projectId, {a, b, c});
    startHandOver();
    ASSERT_TRUE(waitFor([&] { return snackBars.shown.size() == 3; }));
    // The complete list of statuses: with nothing left to send, the run reports neither loading
    // nor uploading.
    EXPECT_EQ(statuses(), QStringList({"All files already exist in distribution"}));
    EXPECT_EQ(lines.back().progress, QStringLiteral("Progress: 0 of 0 files"));
    EXPECT_EQ(snackBars.shown.back().text, QStringLiteral("Successfully uploaded 3 files to distribution"));
    EXPECT_EQ(storedPhotos(), 3);
    EXPECT_EQ(closedAfter(), seconds(2));
}

TEST_F(DistributionHandOverTest, AFileTheContainerCannotStoreIsReportedInOrange)
{
    const QString projectId = uniqueId();
    // The broken file has a picture's name but not its content, so it gets through the filter and
    // fails in the container. As the other two are stored, the run still counts as completed.
    openWithPicks(projectId, {pick(projectFile(projectId, QStringLiteral("a.jpg"), pictureOf({64, 48}))),
                              pick(projectFile(projectId, QStringLiteral("broken.jpg"), "not a picture")),
                              pick(projectFile(projectId, QStringLiteral("c.jpg"), pictureOf({64, 48})))});
    startHandOver();
    ASSERT_TRUE(waitFor([&] { return !snackBars.shown.empty(); })) << statuses().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(snackBars.texts(), QStringList({"Uploaded 2 of 3 files to distribution, 1 failed"}));
    EXPECT_EQ(snackBars.shown.back().colour, core::AppColors::warning.name());
    EXPECT_EQ(maps.back().status, QStringLiteral("Upload completed!"));
    EXPECT_EQ(maps.back().successCount, 2);
    EXPECT_EQ(maps.back().failCount, 1);
    EXPECT_EQ(lines.back().outcome, QStringLiteral("2 success · 1 failed"));
}

TEST_F(DistributionHandOverTest, AContainerErrorFailsTheRunAndTheDialogOffersClose)
{
    const QString projectId = uniqueId();
    openWithPicks(projectId, {pick(projectFile(projectId, QStringLiteral("a.jpg"), pictureOf({64, 48})))});
    // Set before the start, so that the first load already fails. The status carries just the
    // repository's text, while the snack bar also names the load as the step that failed.
    repo->readFailure = QStringLiteral("Store offline");
    startHandOver();
    ASSERT_TRUE(waitFor([&] { return !snackBars.shown.empty(); }));
    EXPECT_EQ(snackBars.texts(),
              QStringList({"Error uploading files to distribution: Distribution load failed: Store offline"}));
    EXPECT_EQ(maps.back().status, QStringLiteral("Upload failed: Store offline"));
    EXPECT_EQ(lines.back().outcome, QStringLiteral("1 failed"));
    ASSERT_TRUE(progressShown());
    ASSERT_TRUE(progressDialog()->closeButton()->isVisible());
    progressDialog()->closeButton()->click();
    EXPECT_TRUE(waitFor([&] { return !progressShown(); }));
    // The timed closing later finds it closed and does nothing.
    ASSERT_TRUE(waitFor([&] { return askedFor(seconds(5)) == 1; }));
    clock.advance();
    EXPECT_TRUE(settle());
}

TEST_F(DistributionHandOverTest, FailureTextsSayEachPrefixOnce)
{
    struct Case {
        const char* name;
        std::optional<QString> readFailure;
        std::optional<QString> uploadFailure;
        int files;
        QString status;
        QString snackBar;
    };
    // The load's own text reaches the user, but "Disk full" does not: a photo that fails to store
    // is reported by file name with a fixed reason.
    const std::vector<Case> cases{
        {"load fails", QStringLiteral("Store offline"), std::nullopt, 1, QStringLiteral("Upload failed: Store offline"),
         QStringLiteral("Error uploading files to distribution: Distribution load failed: Store offline")},
        {"one photo not stored", std::nullopt, QStringLiteral("Disk full"), 1,
         QStringLiteral("Upload failed: p1.jpg: could not be stored in the distribution"),
         QStringLiteral("Error uploading files to distribution: Upload failed: p1.jpg: could not be stored in the "
                        "distribution")},
        {"two photos not stored", std::nullopt, QStringLiteral("Disk full"), 2,
         QStringLiteral("Upload failed: p1.jpg: could not be stored in the distribution; p2.jpg: could not be stored "
                        "in the distribution"),
         QStringLiteral("Error uploading files to distribution: Upload failed: p1.jpg: could not be stored in the "
                        "distribution; p2.jpg: could not be stored in the distribution")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new project for each case, so no file is skipped because of a name stored earlier.
        const QString projectId = uniqueId();
        std::vector<Pick> picks;
        for (int i = 1; i <= c.files; ++i)
            picks.push_back(pick(projectFile(projectId, QStringLiteral("p%1.jpg").arg(i), pictureOf({64, 48}))));
        openWithPicks(projectId, picks);
        // Assigned in each case, nullopt included, which also clears the failure left by the case
        // before.
        repo->readFailure = c.readFailure;
        repo->uploadFailure = c.uploadFailure;
        snackBars.shown.clear();
        startHandOver();
        ASSERT_TRUE(waitFor([&] { return !snackBars.shown.empty(); })) << statuses().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(lines.back().status, c.status);
        EXPECT_EQ(snackBars.texts(), QStringList({c.snackBar}));
        EXPECT_EQ(snackBars.shown.back().colour, core::AppColors::error.name());
        EXPECT_EQ(closedAfter(), seconds(5));
    }
}

TEST_F(DistributionHandOverTest, AFailedUploadNamesTheFilesAndWhy)
{
    const QString thumbnail = QStringLiteral(": could not decode the image for its thumbnail");
    struct Case {
        const char* name;
        QStringList files;
        QString failure;
    };
    // Up to three files are named and the rest counted: five failures give three names and "and 2
    // more". The single arg() call fills all three %1 places.
    const std::vector<Case> cases{
        {"one file that does not decode", {QStringLiteral("DSC_0006.png")},
         QStringLiteral("Upload failed: DSC_0006.png") + thumbnail},
        {"five of them",
         {QStringLiteral("c1.jpg"), QStringLiteral("c2.webp"), QStringLiteral("c3.jpeg"), QStringLiteral("c4.jpg"),
          QStringLiteral("c5.png")},
         QStringLiteral("Upload failed: c1.jpg%1; c2.webp%1; c3.jpeg%1 and 2 more").arg(thumbnail)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString projectId = uniqueId();
        std::vector<Pick> picks;
        for (const QString& name : c.files)
            picks.push_back(pick(projectFile(projectId, name, "not a picture")));
        openWithPicks(projectId, picks);
        snackBars.shown.clear();
        startHandOver();
        ASSERT_TRUE(waitFor([&] { return !snackBars.shown.empty(); })) << statuses().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(lines.back().status, c.failure);
        EXPECT_EQ(snackBars.texts(), QStringList({QStringLiteral("Error uploading files to distribution: ") + c.failure}));
        EXPECT_EQ(closedAfter(), seconds(5));
    }
    // The container's own message stays as it is stored and compared.
    ASSERT_TRUE(core::is<dist::distribution_state::DistributionError>(distribution->state()));
    // The state is the one left by the last case. It numbers the photo where the user's text names
    // the file, so the translation happens in the hand-over and not in the container.
    EXPECT_TRUE(std::get<dist::distribution_state::DistributionError>(distribution->state())
                    .message.startsWith(QStringLiteral("Upload failed: Photo 1: Exception: Failed to generate thumbnail: ")));
}

TEST_F(DistributionHandOverTest, TheUploadWaitGivesUpAfterThreeHundredSecondsWithoutAnyState)
{
    const QString projectId = uniqueId();
    openWithPicks(projectId, {pick(projectFile(projectId, QStringLiteral("a.jpg"), pictureOf({64, 48})))});
    Gate held;
    repo->uploadGate = &held;
    startHandOver();
    // The seconds counted below have to fall into the upload wait, so the upload must have reached
    // its gate first.
    ASSERT_TRUE(waitFor([&] { return repo->uploadWaiting; }));
    ASSERT_TRUE(settle());
    // Moves one second at a time and waits until the run has asked for the next one or has ended.
    // Several moves in a row could outrun the run, and fewer seconds would count than were passed.
    const auto passSeconds = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const size_t asked = askedFor(seconds(1));
            clock.advance();
            ASSERT_TRUE(waitFor([&] { return askedFor(seconds(1)) > asked || !snackBars.shown.empty(); }));
        }
    };
    // Stays below the limit. If the event that follows did not restart the count, the timeout
    // would come about 50 seconds into the next stretch, and the checks after it would fail.
    passSeconds(250);
    // Any state of the container counts as life: the count starts again.
    distribution->add(dist::distribution_event::TogglePhotoSelection{QStringLiteral("x")});
    ASSERT_TRUE(settle());
    // The second in which the state came starts the count again.
    passSeconds(300);
    EXPECT_TRUE(snackBars.shown.empty());
    EXPECT_TRUE(progressShown());
    // Of the 300 seconds just passed, the first went to noticing the new state, which leaves 299
    // silent ones. This one is the 300th.
    clock.advance();
    ASSERT_TRUE(waitFor([&] { return !snackBars.shown.empty(); }));
    EXPECT_EQ(snackBars.texts(),
              QStringList({"Error uploading files to distribution: Upload timeout after 300 seconds"}));
    // The clock is not moved here, so after a timeout the dialog closes without the five seconds
    // that other failures leave it open.
    EXPECT_TRUE(waitFor([&] { return !progressShown(); }));
    // Giving up does not cancel the upload: once released, the container still stores the photo.
    // Opening the gate also ends the wait on a local object before the test returns.
    held.open();
    EXPECT_TRUE(waitFor([&] { return storedPhotos() == 1; }));
}

TEST_F(DistributionHandOverTest, AFirstLoadSlowerThanASecondSkipsNothing)
{
    const QString projectId = uniqueId();
    const Pick a = pick(projectFile(projectId, QStringLiteral("a.jpg"), pictureOf({64, 48})));
    openWithPicks(projectId, {a});
    startHandOver();
    ASSERT_TRUE(waitFor([&] { return snackBars.shown.size() == 1; }));
    ASSERT_EQ(storedPhotos(), 1);

    Gate slow;
    repo->readGate = &slow;
    // The load cannot end before the gate opens, so waiting for it here would fail. The first
    // second therefore passes while the stored names are still unknown.
    startHandOver(false);
    slow.open();
    ASSERT_TRUE(waitFor([&] { return snackBars.shown.size() == 2; })) << statuses().join(QLatin1Char('|')).toStdString();
    // The same file is sent again, where a load that ended in time would have left 0 to send. The
    // distribution then holds two photos from one file.
    EXPECT_EQ(maps.front().total, 1);
    EXPECT_EQ(storedPhotos(), 2);
}

} // namespace
} // namespace kv::test
