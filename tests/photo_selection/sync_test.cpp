/*
 * Drives the photo selection bloc through whole sync runs and checks three results side by side:
 * the states it emits, the remote tree it has written to the store, and the uploads and writes
 * that reached the repository. A test opens a project of real image files, remembers how many
 * states were seen, sends a sync event, and then reads the states from that mark on. Repository
 * callbacks record each call and can answer with a failure or throw. Waits run on a virtual clock,
 * so a test with retries has to keep waking them while it polls for the end of the run.
 */
#include "core/platform/key_value_store.h"
#include "core/services/device_info.h"
#include "core/services/performance_settings_service.h"
#include "photo_selection_bloc_fixture.h"
#include "virtual_clock.h"

#include "features/photo_selection/presentation/bloc/sync/remote_tree_pruning.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QStandardPaths>

#include <stdexcept>

namespace kv::test {
namespace {

using namespace std::chrono_literals;

// Shared set-up and helpers. The recorders below are filled by the repository callbacks while a
// run is going, and a test that syncs more than once clears uploads itself when it wants to see
// one run alone.
class SyncTest : public PhotoSelectionBlocTest {
protected:
    void SetUp() override
    {
        // Handed over before the base set-up runs, so that whatever is built there from blocSleep
        // waits on the virtual clock and not on real time.
        blocSleep = clock.sleep();
        PhotoSelectionBlocTest::SetUp();
        auto& settings = core::PerformanceSettingsService::instance();
        core::PerformanceSettings custom;
        custom.performanceMode = core::PerformanceMode::Custom;
        custom.batchSize = 4;
        await(settings.saveSettings(custom));
        await(settings.savePerformanceMode(core::PerformanceMode::Custom));
        // Names are recorded before the answer is given, so an attempt that fails or throws is in
        // the list too; this is how the retry test counts attempts. A null answer means success.
        repository->onUpload = [this](const QList<ps::RawUploadFile>& files) -> core::FailurePtr {
            for (const ps::RawUploadFile& file : files) {
                uploads << QFileInfo(file.localPath).fileName();
                uploadedPaths << file.localPath;
            }
            return uploadAnswer ? uploadAnswer(files) : nullptr;
        };
        repository->onCreateRemote = [this](const RemoteObjectList&) -> core::FailurePtr {
            // Counted before the outcome is decided, so refused writes are included.
            ++writes;
            return failWrites ? core::makeServerFailure("Document busy") : nullptr;
        };
    }
    void TearDown() override
    {
        // Parked waits are ended first, while the bloc and the settings they may resume into have
        // not been torn down yet.
        clock.drain();
        await(core::PerformanceSettingsService::instance().resetToDefault());
        PhotoSelectionBlocTest::TearDown();
    }

    // A picture wider than the upload copy, so that the stored object tells a copy from the original.
    static QByteArray picture(const char* format, QColor colour)
    {
        QImage image(1600, 1000, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format, 95);
        return bytes;
    }
    // Writes a real image into the project folder and returns its raw node. The node's name is the
    // last part of the path, so "Shoot/Day/c.png" gives "c.png", while the id is free: upload
    // checks compare names, tree checks compare ids. The remainder by 360 keeps the hue in the
    // range QColor accepts, 0 to 359.
    LocalObjectEntity photo(const QString& projectId, const QString& id, const QString& relativePath)
    {
        const QString path = projectFile(projectId, relativePath,
            picture(relativePath.endsWith(".png") ? "PNG" : "JPEG", QColor::fromHsv(int(qHash(id) % 360), 200, 200)));
        return rawFile(id, QFileInfo(path).fileName(), path);
    }

    // a.jpg at the top; Shoot holds b.jpg and Day, which holds c.png; Empty holds nothing.
    LocalObjectList smallProject(const QString& projectId)
    {
        return {photo(projectId, "a", "a.jpg"),
            rawFolder("shoot", "Shoot",
                {photo(projectId, "b", "Shoot/b.jpg"),
                    rawFolder("day", "Day", {photo(projectId, "c", "Shoot/Day/c.png")}, projectFolder(projectId) + "Shoot/Day")},
                projectFolder(projectId) + "Shoot"),
            rawFolder("empty", "Empty", {}, projectFolder(projectId) + "Empty")};
    }

    // The ids of the file nodes with a URL, at any depth.
    static QStringList syncedIds(const RemoteObjectList& tree)
    {
        // Walks depth first, so the ids come in tree order. A missing URL and an empty one both
        // count as not synced, and a folder adds no id of its own. Tests that sync several files
        // sort the result, because files may finish in a different order from run to run.
        QStringList ids;
        for (const RemoteObjectEntity& node : tree) {
            if (node.type() != "folder" && node.url() && !node.url()->isEmpty())
                ids << node.id();
            if (node.children())
                ids << syncedIds(*node.children());
        }
        return ids;
    }
    // Applies the same rule to the tree read back from the store. Comparing it with the ids in the
    // last state shows whether what the user sees and what was saved agree.
    QStringList storedSyncedIds(const QString& projectId) const
    {
        RemoteObjectList tree;
        for (const Value& node : storedTree(projectId, "remoteFiles"))
            tree << RemoteObjectEntity(ps::RemoteObjectModel::fromMap(node.toMap()));
        return syncedIds(tree);
    }

    // "label progress counters" of the progress states from `from` on.
    QStringList steps(size_t from) const
    {
        // For example, "Compressing 0 c0/1 u0/1 s0" is the label, the progress, then compressed of
        // total, uploaded of total, and skipped files. A state without progress gives no line, and
        // one without a label shows "-". The counters are set together: once compressedFiles has a
        // value, the other four are read without a check.
        QStringList out;
        for (const Data& data : dataStates(from)) {
            if (!data.progress)
                continue;
            QString line = data.loadingLabel.value_or("-") + ' ' + QString::number(*data.progress);
            if (data.compressedFiles) {
                line += QStringLiteral(" c%1/%2 u%3/%4 s%5")
                            .arg(*data.compressedFiles)
                            .arg(*data.totalFilesToCompress)
                            .arg(*data.uploadedFiles)
                            .arg(*data.totalFilesToUpload)
                            .arg(*data.skippedFiles);
            }
            out << line;
        }
        return out;
    }

    // True while a directory of compressed copies stands directly in the temp folder. Tests call
    // it after a run has ended, since the copies exist for as long as the run needs them.
    static bool leftoverCopies()
    {
        QDirIterator it(QDir::tempPath(), {"kavisto-compressed-*"}, QDir::Dirs);
        return it.hasNext();
    }

    // Ends the newest wait when it is a short one (a back-off or the queue's quiet delay): the
    // shortest parked, so no time limit of a running step is reached.
    void wakeBackoff()
    {
        // The size is compared first, so the last element is not read when there is nothing new,
        // and one wait is not woken twice although waitFor calls this on every poll. Waits of ten
        // seconds or more are left parked, because ending one would make a running step time out.
        if (clock.waits().size() > wokenUpTo && clock.waits().back() < 10s) {
            wokenUpTo = clock.waits().size();
            clock.advance();
        }
    }

    // waits() keeps a wait in its list after it has ended, so tests remember its size, or a count
    // taken from it, and look at what was added since.
    VirtualClock clock;
    // The length of clock.waits() when wakeBackoff last woke something.
    size_t wokenUpTo = 0;
    QStringList uploads;
    QStringList uploadedPaths;
    // Decides how an upload ends; left empty, uploads succeed. Returning a failure and throwing
    // are different cases to the sync: a thrown error may be retried, a returned failure is not.
    std::function<core::FailurePtr(const QList<ps::RawUploadFile>&)> uploadAnswer;
    int writes = 0;
    bool failWrites = false;
};

TEST_F(SyncTest, SyncAllUploadsCopiesOfTheUnsyncedFilesAndRecordsThemInTheirFolders)
{
    const QString projectId = uniqueId();
    const LocalObjectList raw = smallProject(projectId);
    // b is synced already: sync-all leaves it alone.
    open(projectId, raw, {remoteFolder("shoot", "Shoot", {remoteFile("b", "b.jpg", "https://x/b")}, "C")});
    // Taken after open, so the states of loading the project are not mixed with those of the run.
    const size_t from = seen.size();
    run(ps::SyncAllFiles{});

    uploads.sort();
    EXPECT_EQ(uploads, (QStringList{"a.jpg", "c.png"}));
    // An upload path inside the project folder would mean that the original was sent instead of a
    // reduced copy.
    for (const QString& path : uploadedPaths)
        EXPECT_FALSE(path.startsWith(projectFolder(projectId))) << path.toStdString() << " is not a compressed copy";
    EXPECT_FALSE(leftoverCopies());
    // The stored objects are the JPEG copies, not the originals.
    const auto stored = objectAt("projects/" + projectId + "/c.png");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->contentType, "image/jpeg");
    EXPECT_LT(stored->size, QFileInfo(projectFolder(projectId) + "Shoot/Day/c.png").size());

    // The closing state must carry no progress and no counters, otherwise the progress display
    // would stay up after the run.
    const Data& last = *lastData();
    EXPECT_FALSE(last.isLoading);
    EXPECT_FALSE(last.progress);
    EXPECT_FALSE(last.compressedFiles);
    QStringList synced = syncedIds(last.project.remoteFiles());
    synced.sort();
    EXPECT_EQ(synced, (QStringList{"a", "b", "c"}));
    synced = storedSyncedIds(projectId);
    synced.sort();
    EXPECT_EQ(synced, (QStringList{"a", "b", "c"}));
    // c sits in a new Day folder inside the existing Shoot folder, whose pick survives.
    const RemoteObjectList& top = last.project.remoteFiles();
    // Two nodes and not three: Empty holds no file, so the sync makes no remote folder for it.
    // Shoot keeps its place at the front and a is added after it.
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0].id(), "shoot");
    EXPECT_EQ(top[0].status(), "C");
    ASSERT_EQ(top[0].children()->size(), 2);
    EXPECT_EQ(top[0].children()->at(1).id(), "day");
    EXPECT_EQ(top[0].children()->at(1).children()->at(0).id(), "c");
    EXPECT_EQ(top[1].id(), "a");

    const std::vector<double> progress = progressSteps(from);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0.0);
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // The totals cover the files this run took on. b was synced beforehand and appears neither in
    // them nor as skipped, hence 2 and s0 for a project of three files.
    EXPECT_EQ(steps(from).last(), "Syncing Files 1 c2/2 u2/2 s0");
}

TEST_F(SyncTest, APictureWithANameOfTheLongestLengthEndsSyncedWithItsReducedCopyStored)
{
    const QString projectId = uniqueId();
    // 255 bytes is the usual limit for one file name on common file systems. A temporary copy
    // named by adding even one character to this name could not be created, so the copy's name
    // must not grow out of the original's.
    const QString name = QString(251, QChar('n')) + ".jpg"; // 255 bytes
    open(projectId, {photo(projectId, "long", name)});
    run(ps::SyncAllFiles{});

    EXPECT_EQ(uploads, QStringList{name});
    EXPECT_FALSE(leftoverCopies());
    const auto stored = objectAt("projects/" + projectId + "/" + name);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->contentType, "image/jpeg");
    EXPECT_LT(stored->size, QFileInfo(projectFolder(projectId) + name).size());
    EXPECT_EQ(syncedIds(lastData()->project.remoteFiles()), QStringList{"long"});
    EXPECT_EQ(storedSyncedIds(projectId), QStringList{"long"});
}

// Sync-all runs a self-test that writes to the settings store before it starts. This test holds it
// to putting back exactly what was there, both as the raw stored text and as the parsed settings.
TEST_F(SyncTest, SyncAllLeavesTheStoredSettingsAsTheStudioSavedThem)
{
    auto& settings = core::PerformanceSettingsService::instance();
    core::PerformanceSettings saved = await(settings.getSettings());
    saved.maxConcurrentCompressions = 2;
    await(settings.saveSettings(saved));
    const QString key = QStringLiteral("performance_settings");
    const std::optional<QString> before = await(app::KeyValueStore::getString(key));
    // Without this check, an entry missing both before and after would compare as equal and the
    // test would pass on nothing.
    ASSERT_TRUE(before);

    // The second round starts from whatever the first left behind, so a change that builds up or
    // shows one run later is caught as well.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const QString projectId = uniqueId();
        open(projectId, {photo(projectId, "a", "a.jpg")});
        run(ps::SyncAllFiles{});
        ASSERT_EQ(storedSyncedIds(projectId), QStringList{"a"});

        EXPECT_EQ(await(app::KeyValueStore::getString(key)), before);
        // Dropping the cache makes the next read come from the store; a cached copy would hide a
        // changed entry.
        settings.clearCache();
        EXPECT_EQ(await(settings.getSettings()), saved);
        // What the next run sizes its compression pool by.
        EXPECT_EQ(await(core::DeviceInfo::getRecommendedCompressPool()), 2);
    }
}

TEST_F(SyncTest, OneFileGoesThroughEachStepInOrder)
{
    const QString projectId = uniqueId();
    open(projectId, {photo(projectId, "a", "a.jpg")});
    const size_t from = seen.size();
    run(ps::SyncAllFiles{});

    // The compressed count rises before the upload starts, while progress stays at 0 until the
    // file has been dealt with completely, so a single file takes it from 0 straight to 1. One
    // state near the end has a label and progress but no counters. Joined into one string, a
    // mismatch shows the whole sequence.
    EXPECT_EQ(steps(from).join(", ").toStdString(),
        "Preparing to compress 0, Compressing 0 c0/1 u0/1 s0, Syncing Files 0 c0/1 u0/1 s0, "
        "Uploading a.jpg 0 c1/1 u0/1 s0, Syncing Files 0 c1/1 u0/1 s0, Syncing Files 0, "
        "Syncing Files 1 c1/1 u1/1 s0");
    EXPECT_EQ(dataStates(from).back().project.remoteFiles().size(), 1);
}

TEST_F(SyncTest, TheTimeRemainingFollowsThePaceSoFar)
{
    auto& settings = core::PerformanceSettingsService::instance();
    core::PerformanceSettings oneAtATime = await(settings.getSettings());
    // One file at a time, so the files end one after another and each gives its own estimate.
    oneAtATime.maxConcurrentFileProcessing = 1;
    await(settings.saveSettings(oneAtATime));
    // Each upload takes ten seconds of the container's clock.
    uploadAnswer = [this](const QList<ps::RawUploadFile>&) -> core::FailurePtr {
        now += 10s;
        return nullptr;
    };
    const QString projectId = uniqueId();
    open(projectId, {photo(projectId, "a", "a.jpg"), photo(projectId, "b", "b.jpg"), photo(projectId, "c", "c.jpg")});
    const size_t from = seen.size();
    run(ps::SyncAllFiles{});

    QStringList estimates;
    for (const Data& data : dataStates(from)) {
        // Several states in a row carry the same estimate, so repeats are folded into one entry.
        if (data.estimatedTimeRemaining && (estimates.isEmpty() || estimates.last() != *data.estimatedTimeRemaining))
            estimates << *data.estimatedTimeRemaining;
    }
    // After the first file, 10 s have passed for one file and two remain: 20 s. After the second,
    // 20 s have passed for two, still 10 s each, and one remains: 10 s. After the third nothing
    // remains, so the last state has no estimate.
    EXPECT_EQ(estimates, (QStringList{"20s remaining", "10s remaining"}));
    EXPECT_FALSE(dataStates(from).back().estimatedTimeRemaining);
}

// Unlike sync-all, a selection does not pass over files that are synced already. Selected folders
// stand for the files at any depth below them, and an id that is not in the project is ignored
// without failing the run.
TEST_F(SyncTest, SyncSelectedTakesTheSelectedFilesAndEverythingBelowSelectedFoldersUploadedOrNot)
{
    const QString projectId = uniqueId();
    open(projectId, smallProject(projectId));
    run(ps::SyncSelectedFiles{{"b"}});
    ASSERT_EQ(uploads, QStringList{"b.jpg"});
    // Kept as a value before the second run, which puts a new node for b into the tree.
    const std::optional<QString> firstUrl = ps::remote_tree::lookupOf(lastData()->project.remoteFiles()).value("b").url();

    uploads.clear();
    run(ps::SyncSelectedFiles{{"shoot", "missing"}});
    uploads.sort();
    EXPECT_EQ(uploads, (QStringList{"b.jpg", "c.png"}));
    QStringList stored = storedSyncedIds(projectId);
    stored.sort();
    EXPECT_EQ(stored, (QStringList{"b", "c"}));
    // b was synced again and kept its stored object.
    EXPECT_EQ(ps::remote_tree::lookupOf(lastData()->project.remoteFiles()).value("b").url(), firstUrl);

    // Nothing selected that holds a file: no upload, no write.
    uploads.clear();
    const int writesBefore = writes;
    run(ps::SyncSelectedFiles{{"empty", "missing"}});
    EXPECT_TRUE(uploads.isEmpty());
    EXPECT_EQ(writes, writesBefore);
    EXPECT_FALSE(lastData()->isLoading);
}

// Both rejected nodes lead to the same file outside the project. secret.jpg gives its path openly,
// while link.jpg lies in the project folder and shows where it points only once the link is
// resolved, so comparing the path text would let it through. The valid file beside them must still
// be synced.
TEST_F(SyncTest, FilesOutsideTheProjectFolderAreNotUploadedAndEachFailsWithAToast)
{
    const QString projectId = uniqueId();
    const QString outside = writeFile(projectId + "/secret.jpg", picture("JPEG", Qt::red));
    const QString link = projectFolder(projectId) + "link.jpg";
    ASSERT_TRUE(QFile::link(outside, link));
    open(projectId, {rawFile("secret", "secret.jpg", outside), rawFile("link", "link.jpg", link),
                        photo(projectId, "a", "a.jpg")});
    run(ps::SyncAllFiles{});

    EXPECT_EQ(uploads, QStringList{"a.jpg"});
    EXPECT_EQ(syncedIds(lastData()->project.remoteFiles()), QStringList{"a"});
    EXPECT_EQ(storedSyncedIds(projectId), QStringList{"a"});
    EXPECT_FALSE(objectAt("projects/" + projectId + "/secret.jpg"));
    // The files are handled side by side, so the order of the toasts is not fixed.
    QStringList shown = toasts.messages();
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Failed to upload link.jpg: Upload failed", "Failed to upload secret.jpg: Upload failed"}));
}

TEST_F(SyncTest, AFileWhoseProjectCopyWasDeletedByHandFailsWithAToastInEveryRun)
{
    const QString projectId = uniqueId();
    const LocalObjectEntity gone = photo(projectId, "gone", "Shoot/gone.jpg");
    open(projectId, {rawFolder("shoot", "Shoot", {gone, photo(projectId, "b", "Shoot/b.jpg")}, projectFolder(projectId) + "Shoot")});
    // Removed after the project was opened, so the raw tree still lists a file that is gone from
    // disk.
    ASSERT_TRUE(QFile::remove(gone.localFilePath()));

    for (const ps::PhotoSelectionEvent& event : {ps::PhotoSelectionEvent(ps::SyncAllFiles{}),
             ps::PhotoSelectionEvent(ps::SyncAllFiles{}), ps::PhotoSelectionEvent(ps::SyncSelectedFiles{{"gone"}})}) {
        SCOPED_TRACE(core::toText(event).toStdString());
        // Each run gets an overlay of its own, so its messages are not mixed with those of earlier
        // runs. The fixture's overlay is made current again before this one goes out of scope at
        // the end of the turn.
        core::ToastOverlay shown(&toastHost);
        core::ToastOverlay::setCurrent(&shown);
        const size_t from = seen.size();
        run(event);
        core::ToastOverlay::setCurrent(&toasts);
        // What happened and what mends it, not a failed upload.
        EXPECT_EQ(shown.messages(),
            QStringList{"Failed to upload gone.jpg: the project copy is missing; import the file again"});
        // The file ended: the run counted it as processed and finished.
        EXPECT_EQ(progressSteps(from).back(), 1.0);
        EXPECT_FALSE(lastData()->isLoading);
        EXPECT_EQ(syncedIds(lastData()->project.remoteFiles()), QStringList{"b"});
        EXPECT_EQ(storedSyncedIds(projectId), QStringList{"b"});
    }
    // One upload over all three runs: the first sends b, the second finds it synced already, and
    // the third selects only the missing file.
    EXPECT_EQ(uploads, QStringList{"b.jpg"});
}

TEST_F(SyncTest, AFailingUploadIsRetriedOnErrorsOnlyAndLeavesTheFileUnsynced)
{
    // what names the case in the trace; attempts is the number of upload calls; backoff holds the
    // shortest length allowed for each wait between attempts; toasts lists the messages expected
    // by the end. The fixture's overlay collects messages across the cases, so the one case that
    // shows a toast stands last.
    struct Case {
        const char* what;
        std::function<core::FailurePtr(const QList<ps::RawUploadFile>&)> answer;
        int attempts;
        std::vector<std::chrono::milliseconds> backoff;
        QStringList toasts;
    };
    const Case cases[] = {
        {"an error, three times",
            [](const QList<ps::RawUploadFile>&) -> core::FailurePtr { throw std::runtime_error("Storage offline"); },
            3, {1900ms, 2850ms}, {}},
        {"a vanished file, not retried",
            [](const QList<ps::RawUploadFile>&) -> core::FailurePtr { throw std::runtime_error("file not found: a.jpg"); },
            1, {}, {}},
        {"a failure answer, not retried",
            [](const QList<ps::RawUploadFile>&) -> core::FailurePtr { return core::makeServerFailure("Quota"); }, 1, {},
            {"Failed to upload a.jpg: Upload failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uploads.clear();
        uploadAnswer = c.answer;
        const QString projectId = uniqueId();
        open(projectId, {photo(projectId, "a", "a.jpg")});
        const size_t waitsBefore = clock.waits().size();
        const size_t before = seen.size();
        bloc->add(ps::SyncAllFiles{});
        ASSERT_TRUE(waitFor([&] {
            wakeBackoff();
            // Until this run has emitted a state, the last one still belongs to opening the
            // project or to the previous case and says nothing is loading. Reading it would end
            // the wait at once.
            const Data* data = seen.size() > before ? lastData() : nullptr;
            return data && !data->isLoading;
        }));
        EXPECT_EQ(int(uploads.size()), c.attempts);
        std::vector<std::chrono::milliseconds> backoff;
        for (size_t i = waitsBefore; i < clock.waits().size(); ++i) {
            // Longer waits are the time limits of running steps, not pauses between attempts.
            if (clock.waits()[i] < 10s)
                backoff.push_back(clock.waits()[i]);
        }
        ASSERT_EQ(backoff.size(), c.backoff.size());
        for (size_t i = 0; i < backoff.size(); ++i) {
            EXPECT_GE(backoff[i], c.backoff[i]);
            // The lower bound is 95 % of the nominal wait and 21/19 of it is 105 %: 1900 ms allows
            // up to 2100 ms, around 2 s, and 2850 ms up to 3150 ms, around 3 s. Three attempts
            // have two pauses between them.
            EXPECT_LE(backoff[i], c.backoff[i] * 21 / 19);
        }
        EXPECT_TRUE(syncedIds(lastData()->project.remoteFiles()).isEmpty());
        EXPECT_TRUE(storedSyncedIds(projectId).isEmpty());
        EXPECT_EQ(toasts.messages(), c.toasts);
        // A returned failure still raises the uploaded counter, a thrown error does not. The toast
        // appears in just that case, so its presence selects the 1. Progress reaches 1 either way,
        // because the file has been dealt with.
        EXPECT_EQ(steps(before).last(), "Syncing Files 1 c1/1 u" + QString::number(c.toasts.isEmpty() ? 0 : 1) + "/1 s0");
        EXPECT_FALSE(leftoverCopies());
        clock.drain();
    }
}

// The upload itself succeeds and only the write of the tree is refused. The file must then be
// shown as not synced, since a state that said otherwise would disagree with the store after a
// reload.
TEST_F(SyncTest, FilesOfABatchThatCouldNotBeSavedShowAsNotSyncedWithAToast)
{
    const QString projectId = uniqueId();
    failWrites = true;
    open(projectId, {photo(projectId, "a", "a.jpg")});
    const size_t before = seen.size();
    bloc->add(ps::SyncAllFiles{});
    ASSERT_TRUE(waitFor([&] {
        wakeBackoff();
        const Data* data = seen.size() > before ? lastData() : nullptr;
        return data && !data->isLoading;
    }));
    // The first write and two retries, with the pauses between them ended by wakeBackoff.
    EXPECT_EQ(writes, 3);
    EXPECT_TRUE(syncedIds(lastData()->project.remoteFiles()).isEmpty());
    EXPECT_TRUE(storedSyncedIds(projectId).isEmpty());
    EXPECT_EQ(toasts.messages(),
        QStringList{"1 synced photo(s) could not be saved to the project and show as not synced. Sync them again."});
}

TEST_F(SyncTest, ASecondSyncOfTheSameProjectIsRefusedWhileOneRuns)
{
    const QString projectId = uniqueId();
    Gate uploadGate;
    repository->uploadGate = &uploadGate;
    open(projectId, {photo(projectId, "a", "a.jpg")});
    const size_t before = seen.size();
    bloc->add(ps::SyncAllFiles{});
    // The gate holds the first upload, so the run cannot finish early. Waiting for its second
    // state makes sure it has begun before the other two events are sent.
    ASSERT_TRUE(waitFor([&] { return dataStates(before).size() > 1; }));
    bloc->add(ps::SyncSelectedFiles{{"a"}});
    // Removing all syncs is refused as well, with the same message, because it would change the
    // tree the running sync is writing to.
    bloc->add(ps::UnSyncAllFiles{});
    ASSERT_TRUE(waitFor([&] { return toasts.messages().size() == 2; }));
    uploadGate.open();
    ASSERT_TRUE(waitFor([&] { return lastData() && !lastData()->isLoading; }));
    EXPECT_EQ(uploads, QStringList{"a.jpg"});
    EXPECT_EQ(toasts.messages(),
        (QStringList{"A sync of this project is already running.", "A sync of this project is already running."}));
    EXPECT_EQ(storedSyncedIds(projectId), QStringList{"a"});
}

TEST_F(SyncTest, AFileThatDoesNotDecodeIsUploadedAsItIsAndCountedAsCompressed)
{
    const QString projectId = uniqueId();
    // The name ends in .jpg but the content is plain text, so the failure shows up when decoding
    // and not from the name.
    const QString path = projectFile(projectId, "broken.jpg", QByteArrayLiteral("not a picture"));
    open(projectId, {rawFile("broken", "broken.jpg", path)});
    const size_t from = seen.size();
    run(ps::SyncAllFiles{});

    // The copy cannot be made, so the file itself goes up, and counts as handled by the compression step.
    EXPECT_EQ(steps(from).join(", ").toStdString(),
        "Preparing to compress 0, Compressing 0 c0/1 u0/1 s0, Syncing Files 0 c0/1 u0/1 s0, "
        "Uploading broken.jpg 0 c1/1 u0/1 s0, Syncing Files 0 c1/1 u0/1 s0, Syncing Files 0, "
        "Syncing Files 1 c1/1 u1/1 s0");
    // The states are the same as for a good picture, so the uploaded path is what proves that the
    // original was sent.
    EXPECT_EQ(uploadedPaths, QStringList{path});
    EXPECT_EQ(storedSyncedIds(projectId), QStringList{"broken"});
    EXPECT_FALSE(leftoverCopies());
}

TEST_F(SyncTest, SyncAllWaitsOnceBeforeAFileWhenMoreFilesAreInTheirCompressionThanTheSettingsAllow)
{
    // A wait of this length can only be the throttle's.
    constexpr std::chrono::milliseconds delay{777};
    struct Case {
        const char* what;
        bool all;
        bool throttling;
        int files;
        // Every file starts at once: the k-th sees k - 1 files in their compression step, over
        // the limit of 2 that the studio saved (the self-test of sync-all puts it back).
        int throttled;
    };
    // With a limit of 2, the third file sees two others, which is not over the limit, and the
    // fourth sees three and waits. Of eight files, the fourth to the eighth wait, which makes
    // five; of three files, none does.
    const Case cases[] = {
        {"the fourth to eighth files see three to seven compressions", true, true, 8, 5},
        {"never more than two compressions", true, true, 3, 0},
        {"throttling switched off", true, false, 8, 0},
        {"sync-selected never waits", false, true, 8, 0},
    };
    auto& settings = core::PerformanceSettingsService::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::PerformanceSettings custom = await(settings.getSettings());
        // As many as the largest case has files, so that all of them start together and the count
        // each one sees is known.
        custom.maxConcurrentFileProcessing = 8;
        custom.maxConcurrentCompressions = 2;
        custom.maxConcurrentUploads = 3;
        custom.operationDelayMs = int(delay.count());
        custom.enableThrottling = c.throttling;
        await(settings.saveSettings(custom));

        uploads.clear();
        Gate uploadGate;
        repository->uploadGate = &uploadGate;
        const QString projectId = uniqueId();
        LocalObjectList raw;
        QStringList ids;
        for (int i = 1; i <= c.files; ++i) {
            ids << QStringLiteral("p%1").arg(i);
            raw << photo(projectId, ids.last(), ids.last() + ".jpg");
        }
        open(projectId, raw);
        // Counts waits of exactly this length, ended ones included, which is why each case
        // compares with the number before it.
        const auto throttleWaits = [&] { return std::count(clock.waits().begin(), clock.waits().end(), delay); };
        const auto waitsBefore = throttleWaits();
        const auto compressed = [&] {
            const Data* data = lastData();
            // -1 stands for no counters yet and cannot be taken for an expected count, the
            // smallest of which is 3.
            return data && data->compressedFiles ? *data->compressedFiles : -1;
        };
        const size_t before = seen.size();
        if (c.all)
            bloc->add(ps::SyncAllFiles{});
        else
            bloc->add(ps::SyncSelectedFiles{ids});

        // The files that did not wait are compressed and now wait for their uploads, which keeps both
        // counts above their limits while the throttled files wake.
        ASSERT_TRUE(waitFor([&] { return compressed() == c.files - c.throttled; }));
        EXPECT_EQ(throttleWaits() - waitsBefore, c.throttled);
        // The throttled files wait equally long, so one step of the clock wakes them all.
        if (c.throttled > 0)
            clock.advance();
        ASSERT_TRUE(waitFor([&] { return compressed() == c.files; }));
        EXPECT_EQ(throttleWaits() - waitsBefore, c.throttled) << "a throttled file waits once only";

        uploadGate.open();
        ASSERT_TRUE(waitFor([&] {
            wakeBackoff();
            const Data* data = seen.size() > before ? lastData() : nullptr;
            return data && !data->isLoading;
        }));
        // The gate is local to this turn of the loop, so the repository must not keep pointing to
        // it.
        repository->uploadGate = nullptr;
        EXPECT_EQ(int(uploads.size()), c.files);
        EXPECT_EQ(int(syncedIds(lastData()->project.remoteFiles()).size()), c.files);
        EXPECT_EQ(throttleWaits() - waitsBefore, c.throttled);
        clock.drain();
    }
}

TEST_F(SyncTest, AFatalErrorEndsTheRunWithItsMessageAndLetsTheNextSyncRun)
{
    const QString projectId = uniqueId();
    open(projectId, {photo(projectId, "a", "a.jpg")});
    // The self-test at the start of sync-all cannot store its result: something that is not a file
    // stands where the key-value store writes.
    const QString store
        = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/kavisto/key_value_store.json";
    // The store's content is kept and written back after the failed run, because the checks below
    // and the next sync read the project from it.
    const QByteArray kept = readFile(store);
    ASSERT_TRUE(QFile::remove(store));
    // With a directory inside it, the store's path is a folder that is not empty: it can be
    // neither opened for writing as a file nor replaced by renaming a file onto it.
    ASSERT_TRUE(QDir().mkpath(store + "/blocker"));
    const size_t before = seen.size();
    run(ps::SyncAllFiles{});
    QDir(store).removeRecursively();
    writeAt(store, kept);

    // Makes sure the last state comes from the run and not from opening the project.
    ASSERT_GT(seen.size(), before);
    const auto* failed = std::get_if<ps::PhotoSelectionFailed>(&seen.back());
    ASSERT_TRUE(failed);
    const QString message = failed->failure->message();
    EXPECT_TRUE(message.contains("Cannot write the key-value store")) << message.toStdString();
    EXPECT_TRUE(uploads.isEmpty());
    EXPECT_TRUE(storedSyncedIds(projectId).isEmpty());
    // The error is reported through the failed state alone, not a second time as a toast.
    EXPECT_TRUE(toasts.messages().isEmpty());

    // The next state of any handler shows nothing running and nothing synced.
    send(ps::SelectRawFiles{{"a"}});
    ASSERT_TRUE(lastData());
    EXPECT_FALSE(lastData()->isLoading);
    EXPECT_FALSE(lastData()->loadingLabel);
    EXPECT_TRUE(syncedIds(lastData()->project.remoteFiles()).isEmpty());

    // The project is free for the next run, which starts with nothing counted as active.
    const size_t next = seen.size();
    run(ps::SyncAllFiles{});
    EXPECT_TRUE(toasts.messages().isEmpty());
    EXPECT_EQ(uploads, QStringList{"a.jpg"});
    EXPECT_EQ(storedSyncedIds(projectId), QStringList{"a"});
    // Counters starting at 0 of 1 show that nothing of the failed run was carried over.
    EXPECT_EQ(steps(next).mid(0, 2).join(", ").toStdString(), "Preparing to compress 0, Compressing 0 c0/1 u0/1 s0");
}

} // namespace
} // namespace kv::test
