/*
 * Drives the photo-selection bloc with events and checks the states it publishes, the toasts it
 * shows and the files an export leaves on disk. A typical test opens a project from stored raw and
 * remote trees, remembers the size of seen, adds events, then compares what was published after
 * that mark. An unchanged size is how a test shows that an event was silent. The first two tests
 * need no bloc and check the text and equality of the event and state unions. The later ones
 * follow loading, selection, folder navigation and export.
 */
#include "photo_selection_bloc_fixture.h"

#include "features/photo_selection/domain/services/app_functions.h"


namespace kv::test {
namespace {

using ps::PhotoSelectionEvent;
using ps::PhotoSelectionState;

// Pins the exact text of one value per row. The case name in the text can differ from the C++
// type: ExportPickedFiles prints as export. List elements are joined inside brackets without
// quotes, and a case without fields keeps its empty parentheses.
TEST(PhotoSelectionUnionsTest, TextFormsNameTheUnionTheCaseAndTheFields)
{
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {core::toText(PhotoSelectionEvent{ps::Started{QStringLiteral("p1")}}),
            QStringLiteral("PhotoSelectionEvent.started(projectId: p1)")},
        {core::toText(PhotoSelectionEvent{ps::RemoveFilesFromRaw{{QStringLiteral("a"), QStringLiteral("b")}}}),
            QStringLiteral("PhotoSelectionEvent.removeFilesFromRaw(fileIds: [a, b])")},
        {core::toText(PhotoSelectionEvent{ps::ExportPickedFiles{}}), QStringLiteral("PhotoSelectionEvent.export()")},
        {core::toText(PhotoSelectionState{ps::PhotoSelectionLoadInProgress{}}),
            QStringLiteral("PhotoSelectionState.loadInProgress()")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(PhotoSelectionUnionsTest, FailuresAreEqualOnlyToThemselvesAndPinsNeverShow)
{
    // One failure object is put into both states to show equality. A second failure with the same
    // text "down" must still compare unequal, so failures are told apart by identity and not by
    // message.
    const auto failure = core::makeServerFailure(QStringLiteral("down"));
    EXPECT_EQ(PhotoSelectionState{ps::PhotoSelectionFailed{failure}}, PhotoSelectionState{ps::PhotoSelectionFailed{failure}});
    EXPECT_NE(PhotoSelectionState{ps::PhotoSelectionFailed{failure}},
        PhotoSelectionState{ps::PhotoSelectionFailed{core::makeServerFailure(QStringLiteral("down"))}});

    ps::PhotoSelectionData data;
    // The last argument is the pin. Its digits appear in no other field here, so finding them in
    // the text can only mean that the pin was printed.
    data.project = ps::PhotoSelectionProjectModel(
        QStringLiteral("p"), QStringLiteral("n"), {}, {}, QString(), QStringLiteral("654321"));
    const QString text = core::toText(PhotoSelectionState{data});
    EXPECT_FALSE(text.contains(QStringLiteral("654321"))) << text.toStdString();
    // Shows that the project is still part of the text, so the check above does not pass merely
    // because the text is empty.
    EXPECT_TRUE(text.startsWith(QStringLiteral("PhotoSelectionState.data(isDropZoneEntered: false, project: ")));
}

// Only f1 is in the remote list, so the raw tree must show both files while the picked tree shows
// just one.
TEST_F(PhotoSelectionBlocTest, StartingPublishesLoadingThenBothRootsOverTheDocumentsTrees)
{
    const QString projectId = uniqueId();
    const auto picked = rawFile(QStringLiteral("f1"), QStringLiteral("a.jpg"));
    const auto other = rawFile(QStringLiteral("f2"), QStringLiteral("b.jpg"));
    open(projectId, {picked, other}, {remoteFile(QStringLiteral("f1"), QStringLiteral("a.jpg"), QStringLiteral("u"), "C")});

    EXPECT_EQ(caseNames(), (QStringList{QStringLiteral("loadInProgress"), QStringLiteral("data")}));
    const Data& data = *lastData();
    // Asserts instead of expecting, because the lines below dereference both roots.
    ASSERT_TRUE(data.rawData && data.cpData);
    EXPECT_EQ(data.rawData->id(), QStringLiteral("root"));
    EXPECT_EQ(data.rawData->name(), QStringLiteral("root"));
    EXPECT_EQ(data.rawData->localFilePath(), projectFolder(projectId));
    EXPECT_EQ(childrenOf(data.rawData), (LocalObjectList{picked, other}));
    // The root is a wrapper around the project's own raw list: its children must equal that list,
    // with nothing added or left out.
    EXPECT_EQ(data.rawData->children(), data.project.rawFiles());
    EXPECT_EQ(idsOf(childrenOf(data.cpData)), QStringList{QStringLiteral("f1")});
    EXPECT_FALSE(data.isLoading);
    EXPECT_FALSE(data.progress.has_value());
}

// Holds back the answer for the first project until the second one is shown, then releases it. The
// late answer must not publish a state or take over the open project.
TEST_F(PhotoSelectionBlocTest, OverlappingStartsEndOnTheLastProjectAndDropTheEarlierAnswer)
{
    const QString first = uniqueId();
    const QString second = uniqueId();
    open(first, {rawFile(QStringLiteral("a1"), QStringLiteral("a.jpg"))});
    Gate held;
    // Registered after open(), so the load done there is not held up and the gate applies to the
    // Started event added below.
    repository->readGates.insert(first, &held);

    bloc->add(ps::Started{first});
    bloc->add(ps::Started{second});
    // Checks the project id and not just that data exists, because open() has already published
    // data for the first project.
    ASSERT_TRUE(waitFor([&] { return lastData() && lastData()->project.id() == second; }));
    const size_t afterSecond = seen.size();
    held.open();
    ASSERT_TRUE(settle());
    // The first project's answer came last and changed nothing.
    EXPECT_EQ(seen.size(), afterSecond);
    // Work on the open project finds its own tree.
    send(ps::OpenRawFolder{QStringLiteral("a1")});
    EXPECT_EQ(seen.size(), afterSecond);
}

TEST_F(PhotoSelectionBlocTest, AFailedLoadPublishesItsFailureAndALaterStartLoads)
{
    const QString projectId = uniqueId();
    // Text where the tree's list belongs makes the read fail, which gives the failed state checked
    // below.
    writeDocument(projectId, cloud::Fields{{QStringLiteral("rawFiles"), QStringLiteral("not a list")}});
    run(ps::Started{projectId});
    ASSERT_TRUE(std::holds_alternative<ps::PhotoSelectionFailed>(seen.back()));
    EXPECT_TRUE(std::get<ps::PhotoSelectionFailed>(seen.back()).failure->message().startsWith(
        QStringLiteral("Failed to get project: ")));

    // Nothing to act on: the handlers end with a log line and publish nothing.
    const size_t before = seen.size();
    send(ps::OpenRawFolder{QStringLiteral("x")});
    send(ps::AddToSelectedRawFiles{{QStringLiteral("x")}});
    send(ps::RemoveFilesFromRaw{{QStringLiteral("x")}});
    send(ps::ExportPickedFiles{});
    EXPECT_EQ(seen.size(), before);

    // The same project id loads normally once its trees can be read, so an earlier failure does
    // not stay with the bloc.
    open(projectId);
    EXPECT_EQ(caseNames(before), (QStringList{QStringLiteral("loadInProgress"), QStringLiteral("data")}));
}

// Each add publishes loading and then data, even when the id is already selected. Ids are appended
// without removing duplicates: adding a twice gives [a, a].
TEST_F(PhotoSelectionBlocTest, ShiftAddingPublishesLoadingThenTheLongerSelection)
{
    const QString projectId = uniqueId();
    open(projectId, {rawFile(QStringLiteral("a"), QStringLiteral("a.jpg"))});
    const size_t before = seen.size();
    send(ps::AddToSelectedRawFiles{{QStringLiteral("a")}});
    send(ps::AddToSelectedRawFiles{{QStringLiteral("a")}});

    EXPECT_EQ(caseNames(before), (QStringList{QStringLiteral("loadInProgress"), QStringLiteral("data"),
                                     QStringLiteral("loadInProgress"), QStringLiteral("data")}));
    EXPECT_EQ(lastData()->selectedFileIds, (QStringList{QStringLiteral("a"), QStringLiteral("a")}));
}

// Three events give two states. The first sets [a, b], the second repeats it and is silent, and
// the third publishes [b, a] because order counts as a change.
TEST_F(PhotoSelectionBlocTest, PlainSelectionPublishesOnlyWhenTheListChanges)
{
    const QString projectId = uniqueId();
    open(projectId);
    const QStringList ab{QStringLiteral("a"), QStringLiteral("b")};
    const size_t before = seen.size();
    send(ps::SelectRawFiles{ab});
    send(ps::SelectRawFiles{ab});
    send(ps::SelectRawFiles{{QStringLiteral("b"), QStringLiteral("a")}});
    const auto states = dataStates(before);
    // Must stop the test on a wrong count, since states[0] is read next.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].selectedFileIds, ab);
}

TEST_F(PhotoSelectionBlocTest, FoldersOpenAndCloseInBothTreesAndTheRootStays)
{
    const QString projectId = uniqueId();
    const auto inner = rawFile(QStringLiteral("in"), QStringLiteral("in.jpg"));
    const auto folder = rawFolder(QStringLiteral("fo"), QStringLiteral("Shoot"), {inner});
    // The remote folder lists no children of its own. This lets the check on the opened picked
    // folder show where its contents come from.
    open(projectId, {folder, rawFile(QStringLiteral("top"), QStringLiteral("top.jpg"))},
        {remoteFolder(QStringLiteral("fo"), QStringLiteral("Shoot"), {}, QStringLiteral("c"))});

    // All four events are silent: both trees are already at their root, one id is unknown, and top
    // is a file, not a folder.
    const size_t atRoot = seen.size();
    send(ps::BackToParentRawFolder{});
    send(ps::BackToParentCpFolder{});
    send(ps::OpenRawFolder{QStringLiteral("nowhere")});
    send(ps::OpenRawFolder{QStringLiteral("top")});
    EXPECT_EQ(seen.size(), atRoot);

    send(ps::SelectRawFiles{{QStringLiteral("top")}});
    send(ps::OpenRawFolder{QStringLiteral("fo")});
    EXPECT_EQ(lastData()->rawData, folder);
    // The selection held top, which is not inside the opened folder. Changing the raw folder
    // empties the selection.
    EXPECT_TRUE(lastData()->selectedFileIds.isEmpty());

    send(ps::SelectRawFiles{{QStringLiteral("in")}});
    send(ps::OpenCpFolder{QStringLiteral("fo")});
    // The picked folder shows in although its remote entry has no children, so the contents come
    // from the raw folder with the same id.
    EXPECT_EQ(idsOf(childrenOf(lastData()->cpData)), QStringList{QStringLiteral("in")});
    // The selection belongs to the raw side, so moving through the picked tree, in or out, leaves
    // it alone.
    EXPECT_EQ(lastData()->selectedFileIds, QStringList{QStringLiteral("in")});
    send(ps::BackToParentCpFolder{});
    EXPECT_EQ(lastData()->cpData->id(), QStringLiteral("root"));
    EXPECT_EQ(lastData()->selectedFileIds, QStringList{QStringLiteral("in")});

    send(ps::BackToParentRawFolder{});
    EXPECT_EQ(lastData()->rawData->id(), QStringLiteral("root"));
    EXPECT_TRUE(lastData()->selectedFileIds.isEmpty());
}

// The flag is not carried over: the next state, published for a selection, has it false again
// without an event to clear it.
TEST_F(PhotoSelectionBlocTest, TheDropZoneFlagShowsOnlyInItsOwnState)
{
    const QString projectId = uniqueId();
    open(projectId);
    send(ps::SetIsDropZoneEntered{true});
    EXPECT_TRUE(lastData()->isDropZoneEntered);
    send(ps::SelectRawFiles{{QStringLiteral("a")}});
    EXPECT_FALSE(lastData()->isDropZoneEntered);
}

TEST_F(PhotoSelectionBlocTest, ExportCopiesThePicksAndRefusesASecondExportWhileOneRuns)
{
    const QString projectId = uniqueId();
    const QString source = projectFile(projectId, QStringLiteral("a.jpg"), "picked");
    // Both files are picked, but only a.jpg was written to disk. The path of gone.jpg leads to no
    // file, which gives the count of 1 in the toast below.
    open(projectId,
        {rawFile(QStringLiteral("a"), QStringLiteral("a.jpg"), source),
            rawFile(QStringLiteral("gone"), QStringLiteral("gone.jpg"), projectFolder(projectId) + "gone.jpg")},
        {remoteFile(QStringLiteral("a"), QStringLiteral("a.jpg"), QStringLiteral("u"), QStringLiteral("C")),
            remoteFile(QStringLiteral("gone"), QStringLiteral("gone.jpg"), QStringLiteral("u"), QStringLiteral("C"))});
    const QString destination = QDir::home().filePath(QStringLiteral("export-") + projectId);
    send(ps::SetExportPath{destination});
    EXPECT_EQ(lastData()->project.exportFolderPath(), destination);

    const size_t before = seen.size();
    // Added back to back without waiting, so the second event meets an export that is still
    // running.
    bloc->add(ps::ExportPickedFiles{});
    bloc->add(ps::ExportPickedFiles{});
    ASSERT_TRUE(waitFor([&] { return lastData() && lastData()->exportSuccess.has_value(); }));
    ASSERT_TRUE(settle());

    const auto states = dataStates(before);
    // One state for the start and one for the end. The refused export adds no state and is visible
    // only as a toast.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_TRUE(states[0].exporting);
    EXPECT_FALSE(states[1].exporting);
    // Compares the optional itself with true, so a missing result fails here as well as a false
    // one.
    EXPECT_EQ(states[1].exportSuccess, true);
    EXPECT_EQ(readFile(destination + QStringLiteral("/a.jpg")), QByteArray("picked"));
    EXPECT_TRUE(toasts.messages().contains(QStringLiteral("An export is already running.")));
    EXPECT_TRUE(toasts.messages().contains(
        QStringLiteral("1 picked photo(s) have no local copy and were not exported.")));

    // Clears the result of the finished export, so the state no longer counts as exported.
    send(ps::ExportAgain{});
    EXPECT_FALSE(lastData()->exportSuccess.has_value());
}

// A missing copy is tolerated as long as another pick is copied. The export fails when there are
// picks and none has a copy, while an empty set of picks succeeds.
TEST_F(PhotoSelectionBlocTest, AnExportThatCopiesNoneOfThePicksItWasAskedForFails)
{
    struct Case {
        const char* name;
        // The picked folder's two files: whether each still has its project copy.
        bool firstCopy;
        bool secondCopy;
        // Un-syncs everything before the export, picks included.
        bool unsyncFirst;
        bool success;
        QStringList exported;
        QStringList toasts;
    };
    // With one of two copies missing, Shoot/one.jpg is written and the toast counts 1. With both
    // missing, the result is false and the toast counts 2.
    const Case cases[] = {
        {"one copy of a picked folder is missing", true, false, false, true, {"Shoot/one.jpg"},
            {"1 picked photo(s) have no local copy and were not exported."}},
        {"no picked file has its copy", false, false, false, false, {},
            {"Export failed: none of the 2 picked photo(s) has a local copy to export."}},
        // The picks went with the un-sync: an empty picked tree, which makes the folder.
        {"nothing is picked any more", true, true, true, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString projectId = uniqueId();
        const QString one = projectFile(projectId, QStringLiteral("Shoot/one.jpg"), "1");
        const QString two = projectFile(projectId, QStringLiteral("Shoot/two.jpg"), "2");
        // Both files are created first and then removed as the case asks, so the raw entry keeps a
        // path that no longer leads to a file.
        if (!c.firstCopy)
            QFile::remove(one);
        if (!c.secondCopy)
            QFile::remove(two);
        open(projectId,
            {rawFolder(QStringLiteral("shoot"), QStringLiteral("Shoot"),
                {rawFile(QStringLiteral("one"), QStringLiteral("one.jpg"), one),
                    rawFile(QStringLiteral("two"), QStringLiteral("two.jpg"), two)},
                projectFolder(projectId) + QStringLiteral("Shoot"))},
            {remoteFolder(QStringLiteral("shoot"), QStringLiteral("Shoot"),
                {remoteFile(QStringLiteral("one"), QStringLiteral("one.jpg"), QStringLiteral("https://x/one")),
                    remoteFile(QStringLiteral("two"), QStringLiteral("two.jpg"), QStringLiteral("https://x/two"))},
                QStringLiteral("C"))});
        // Has to follow open(), which brings in the picks that this event takes away.
        if (c.unsyncFirst)
            run(ps::UnSyncAllFiles{});
        const QString destination = QDir::home().filePath(QStringLiteral("export-") + projectId);
        send(ps::SetExportPath{destination});
        // A fresh overlay for each case keeps messages from earlier cases out of the comparison.
        core::ToastOverlay shown(&toastHost);
        core::ToastOverlay::setCurrent(&shown);
        bloc->add(ps::ExportPickedFiles{});
        ASSERT_TRUE(waitFor([&] { return lastData() && lastData()->exportSuccess.has_value(); }));
        // The shared overlay must be current again before shown goes out of scope at the end of
        // this pass.
        core::ToastOverlay::setCurrent(&toasts);

        EXPECT_EQ(lastData()->exportSuccess, c.success);
        EXPECT_EQ(shown.messages(), c.toasts);
        // The destination folder is made in all three cases, including the failed export and the
        // one without picks.
        EXPECT_TRUE(QDir(destination).exists());
        EXPECT_EQ(filesBelow(destination), c.exported);
    }
}

// Edits the raw side of a folder that was picked whole, then checks that the picked panel and the
// exported files agree on its new contents.
TEST_F(PhotoSelectionBlocTest, ThePickedPanelFollowsRawEditsOfAPickedFolderAndTheExportCopiesWhatItShows)
{
    // What the picked folder shows after the edit, and what the export then writes.
    struct Picks {
        QStringList shown;
        QStringList exported;
    };
    // Imports new.jpg into the open picked folder, or removes its unsynced s2 from it.
    const std::pair<bool, Picks> cases[] = {
        {true, {{"new.jpg", "s1.jpg", "s2.jpg"}, {"Shoot/new.jpg", "Shoot/s1.jpg", "Shoot/s2.jpg"}}},
        {false, {{"s1.jpg"}, {"Shoot/s1.jpg"}}},
    };
    for (const auto& [importing, c] : cases) {
        SCOPED_TRACE(importing ? "an import into the picked folder" : "a removal of an unsynced file from it");
        // The client picked Shoot whole; only s1 of it is uploaded.
        const QString projectId = uniqueId();
        // Both files get a real copy in the project folder, with the name as bytes, so the export
        // has something to copy for each.
        LocalObjectList shoot;
        for (const QString& name : {QStringLiteral("s1"), QStringLiteral("s2")}) {
            const QString file = name + QStringLiteral(".jpg");
            shoot << rawFile(name, file, projectFile(projectId, QStringLiteral("Shoot/") + file, name.toUtf8()));
        }
        open(projectId, {rawFolder("shoot", "Shoot", shoot, projectFolder(projectId) + QStringLiteral("Shoot"))},
            {remoteFolder("shoot", "Shoot", {remoteFile("s1", "s1.jpg", QStringLiteral("https://x/s1"))}, "C")});
        // Both panels stand inside Shoot before the edit: the import lands in the open raw folder,
        // and the open picked panel has to follow it.
        send(ps::OpenRawFolder{QStringLiteral("shoot")});
        send(ps::OpenCpFolder{QStringLiteral("shoot")});

        if (importing) {
            // The new file starts in a user folder outside the project, as an import would find
            // it.
            const QString added = userFile(userFolder(QStringLiteral("new-") + projectId), QStringLiteral("new.jpg"));
            run(ps::AddObjectsToRaw{{await(ps::AppFunctions::buildLocalObject(added))}});
        } else {
            run(ps::RemoveFilesFromRaw{{QStringLiteral("s2")}});
        }
        QStringList shown;
        for (const LocalObjectEntity& node : childrenOf(lastData()->cpData))
            shown << node.name();
        // Sorted because the order of the children is not what is tested; the expected names are
        // listed in sorted order.
        shown.sort();
        // The edit must not throw the picked panel back to the root.
        EXPECT_EQ(lastData()->cpData->id(), QStringLiteral("shoot"));
        EXPECT_EQ(shown, c.shown);

        const QString destination = QDir::home().filePath(QStringLiteral("export-") + projectId);
        send(ps::SetExportPath{destination});
        bloc->add(ps::ExportPickedFiles{});
        ASSERT_TRUE(waitFor([&] { return lastData() && lastData()->exportSuccess.has_value(); }));
        EXPECT_EQ(lastData()->exportSuccess, true);
        EXPECT_EQ(filesBelow(destination), c.exported);
    }
}

} // namespace
} // namespace kv::test
