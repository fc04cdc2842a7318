/*
 * Drives imports from disk to the shown tree: paths become local nodes through AppFunctions, and
 * AddObjectsToRaw hands them to the container, which copies the files into the project folder,
 * records the nodes through the repository and publishes the new tree. The tests compare these
 * stages with each other: bytes on disk, the stored document, the states gathered in seen, and
 * toasts. A project has to be opened before an import event, because the import lands in the
 * folder then on show. The repository's gate and failure fields hold or break the recording step
 * after the copies are made.
 */
#include "photo_selection_bloc_fixture.h"

#include "features/photo_selection/domain/services/app_functions.h"
#include "features/photo_selection/presentation/import/import_actions.h"

#include "core/bloc/bloc_provider.h"
#include "hostile_files.h"

#include <QFile>

#include <sys/stat.h>

namespace kv::test {
namespace {

using ps::AppFunctions;

class ImportTest : public PhotoSelectionBlocTest {
protected:
    // Looks at direct children only and returns a pointer into the given list, or null when the
    // name is absent, which the tests also use to show that something was left out.
    static const LocalObjectEntity* childNamed(const LocalObjectList& nodes, const QString& name)
    {
        for (const auto& node : nodes) {
            if (node.name() == name)
                return &node;
        }
        return nullptr;
    }
};

// The same folder goes through both ways of building nodes. The table holds what may differ
// between them, and the loop body holds what has to be equal.
TEST_F(ImportTest, PickedNodesAndDroppedNodesDifferInIdKindTypeCaseAndLinks)
{
    const QString folder = userFolder(QStringLiteral("kinds-") + uniqueId());
    const QString picture = userFile(folder, QStringLiteral("Photo.JPG"));
    userFile(folder, QStringLiteral("notes.txt"));
    const QString target = userFolder(QStringLiteral("kinds-target-") + uniqueId());
    userFile(target, QStringLiteral("linked.png"));
    QFile::link(target, folder + QStringLiteral("/linked"));

    const auto picked = await(AppFunctions::buildLocalObject(folder));
    const auto dropped = await(AppFunctions::parseDroppedItems({folder, picture + QStringLiteral(".missing")}));
    // Two paths go in and one node comes out: a dropped path that does not exist is left out
    // instead of failing the whole drop.
    ASSERT_EQ(dropped.size(), 1);

    // node is a reference, so picked and dropped have to outlive the table.
    const struct {
        const char* name;
        const LocalObjectEntity& node;
        QChar idVersion;
        QString pictureType;
        bool linkFollowed;
    } cases[] = {
        {"picked", picked, QLatin1Char('1'), QStringLiteral(".JPG"), true},
        {"dropped", dropped[0], QLatin1Char('4'), QStringLiteral(".jpg"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.node.type(), QStringLiteral("folder"));
        EXPECT_EQ(c.node.id().size(), 36);
        EXPECT_EQ(c.node.id(), c.node.id().toLower());
        // In the 36-character text form of a UUID the version digit follows two groups and their
        // hyphens: 8 + 1 + 4 + 1 puts it at index 14.
        EXPECT_EQ(c.node.id()[14], c.idVersion);
        const LocalObjectList children = childrenOf(c.node);
        const auto* photo = childNamed(children, QStringLiteral("Photo.JPG"));
        ASSERT_NE(photo, nullptr);
        EXPECT_EQ(photo->type(), c.pictureType);
        EXPECT_EQ(photo->localFilePath(), picture);
        // userFile writes "image" when given no bytes, hence a size of five, held as a real
        // number.
        EXPECT_EQ(photo->size(), 5.0);
        EXPECT_EQ(childNamed(children, QStringLiteral("notes.txt")), nullptr);
        EXPECT_EQ(childNamed(children, QStringLiteral("linked")) != nullptr, c.linkFollowed);
    }
    // Finding the link by name is not enough. Its one child, linked.png, shows that the target
    // folder was read through it.
    const auto* linked = childNamed(childrenOf(picked), QStringLiteral("linked"));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(idsOf(childrenOf(*linked)).size(), 1);
}

// The link below sub points back at the top folder, so following links without remembering visited
// folders would not end. The expected tree is the top folder, sub and a.jpg, with neither link in
// it.
TEST_F(ImportTest, APickedFolderSkipsDanglingLinksAndEntersEachFolderOnce)
{
    const QString folder = userFolder(QStringLiteral("cycle-") + uniqueId());
    userFile(folder, QStringLiteral("sub/a.jpg"));
    QFile::link(folder, folder + QStringLiteral("/sub/back-to-top"));
    QFile::link(folder + QStringLiteral("/nowhere.jpg"), folder + QStringLiteral("/dangling.jpg"));

    const auto node = await(AppFunctions::buildLocalObject(folder));
    const LocalObjectList top = childrenOf(node);
    ASSERT_EQ(top.size(), 1);
    EXPECT_EQ(top[0].name(), QStringLiteral("sub"));
    QStringList names;
    for (const auto& child : childrenOf(top[0]))
        names << child.name();
    EXPECT_EQ(names, QStringList{QStringLiteral("a.jpg")});

    // A text file inside a folder is skipped quietly, but picked by itself it leaves nothing to
    // build, and the call throws.
    EXPECT_THROW(await(AppFunctions::buildLocalObject(userFile(folder, QStringLiteral("readme.txt")))),
        std::runtime_error);
}

TEST_F(ImportTest, APickedFolderCopiesAndRecordsExactlyItsPicturesWithProgressPerFile)
{
    const QString projectId = uniqueId();
    open(projectId);
    const QString folder = userFolder(QStringLiteral("Wedding-") + projectId);
    userFile(folder, QStringLiteral("a.jpg"), "a-bytes");
    userFile(folder, QStringLiteral(".hidden.jpg"));
    userFile(folder, QStringLiteral("notes.txt"));
    userFile(folder, QStringLiteral("RAW/b.png"), "b-bytes");
    userFile(folder, QStringLiteral("RAW/Thumbs.db"));
    const auto picked = await(AppFunctions::buildLocalObject(folder));

    // Marks where this import's states begin, so that those published by open do not count as
    // progress or as the first label.
    const size_t before = seen.size();
    run(ps::AddObjectsToRaw{{picked}});

    // Copies keep the picked folder's own name and inner layout below the project folder.
    // projectFolder ends in a slash, so the name can be appended directly.
    const QString copies = projectFolder(projectId) + QFileInfo(folder).fileName();
    EXPECT_EQ(readFile(copies + QStringLiteral("/a.jpg")), QByteArray("a-bytes"));
    EXPECT_EQ(readFile(copies + QStringLiteral("/RAW/b.png")), QByteArray("b-bytes"));
    EXPECT_FALSE(QFileInfo::exists(copies + QStringLiteral("/.hidden.jpg")));
    EXPECT_FALSE(QFileInfo::exists(copies + QStringLiteral("/notes.txt")));

    // Recorded in the document and shown at once, pointing at the copies.
    const ValueList stored = storedTree(projectId, QStringLiteral("rawFiles"));
    ASSERT_EQ(stored.size(), 1u);
    // The stored node is read back through the model and compared with the shown one as a map, so
    // any field that differs between document and screen fails the test.
    const auto recorded = ps::LocalObjectModel::fromMap(stored[0].toMap()).toEntity();
    ASSERT_EQ(childrenOf(lastData()->rawData).size(), 1);
    EXPECT_EQ(childrenOf(lastData()->rawData)[0].toMap(), recorded.toMap());
    // Recording keeps the id the node got when it was picked and changes its path to the copy, so
    // the later steps still speak of the same node.
    EXPECT_EQ(recorded.id(), picked.id());
    EXPECT_EQ(recorded.localFilePath(), copies);
    const auto* a = childNamed(childrenOf(recorded), QStringLiteral("a.jpg"));
    const auto* raw = childNamed(childrenOf(recorded), QStringLiteral("RAW"));
    ASSERT_TRUE(a && raw);
    EXPECT_EQ(childrenOf(recorded).size(), 2);
    EXPECT_EQ(a->type(), QStringLiteral(".jpg"));
    EXPECT_EQ(raw->type(), QStringLiteral("folder"));
    EXPECT_EQ(idsOf(childrenOf(*raw)).size(), 1);
    EXPECT_EQ(childrenOf(*raw)[0].localFilePath(), copies + QStringLiteral("/RAW/b.png"));

    // Three items counted (the hidden picture too), two copied.
    const auto steps = progressSteps(before);
    // The steps stop at 2/3 because the hidden picture is in the total but is not copied.
    // notes.txt and Thumbs.db are not in the total, as the picked tree already lacks them.
    EXPECT_EQ(steps, (std::vector<double>{1.0 / 3, 2.0 / 3}));
    EXPECT_EQ(dataStates(before).front().loadingLabel, QStringLiteral("Importing"));
    EXPECT_FALSE(lastData()->isLoading);
}

// The mask removes the file type and keeps the permission bits with setuid, setgid and sticky. A
// path that cannot be read gives 0, which matches neither expected mode, so a missing file fails
// the check.
mode_t modeOf(const QString& path)
{
    // The word struct is needed here, because the function stat has the same name.
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST_F(ImportTest, TheImportedPhotosAndTheirFoldersAreTheOwnersAlone)
{
    // The usual umask, which leaves new folders and files readable by every local user.
    const mode_t previous = ::umask(022);
    const QString projectId = uniqueId();
    open(projectId);
    const QString folder = userFolder(QStringLiteral("Portraits-") + projectId);
    userFile(folder, QStringLiteral("a.jpg"));
    userFile(folder, QStringLiteral("RAW/b.png"));
    run(ps::AddObjectsToRaw{{await(AppFunctions::buildLocalObject(folder))}});
    ::umask(previous);

    // cleanPath takes off the trailing slash, so that the parent steps and the name below can be
    // joined with one slash each.
    const QString project = QDir::cleanPath(projectFolder(projectId));
    const QString copies = project + QLatin1Char('/') + QFileInfo(folder).fileName();
    ASSERT_TRUE(QFileInfo::exists(copies + QStringLiteral("/RAW/b.png")));
    // The two levels above the project folder are checked too, since an open parent would let
    // others list the projects.
    for (const QString& made : {project + QStringLiteral("/../.."), project + QStringLiteral("/.."), project, copies,
                                copies + QStringLiteral("/RAW")})
        EXPECT_EQ(modeOf(made), mode_t(0700)) << QDir::cleanPath(made).toStdString();
    for (const QString& copy : {copies + QStringLiteral("/a.jpg"), copies + QStringLiteral("/RAW/b.png")})
        EXPECT_EQ(modeOf(copy), mode_t(0600)) << copy.toStdString();
}

// The number goes before the extension and starts at 2. In the second run the third file has to
// see the name the second has just taken, although both nodes arrive in one event.
TEST_F(ImportTest, ASecondFileOfTheSameNameKeepsTheFirstCopyAndTakesTheNameOfItsOwn)
{
    const QString projectId = uniqueId();
    open(projectId);
    const QString first = userFile(userFolder(QStringLiteral("one-") + projectId), QStringLiteral("x.jpg"), "first");
    const QString second = userFile(userFolder(QStringLiteral("two-") + projectId), QStringLiteral("x.jpg"), "second");
    const QString third = userFile(userFolder(QStringLiteral("three-") + projectId), QStringLiteral("x.jpg"), "third");
    run(ps::AddObjectsToRaw{{await(AppFunctions::buildLocalObject(first))}});
    // Two more in one run: each takes its own name.
    run(ps::AddObjectsToRaw{
        {await(AppFunctions::buildLocalObject(second)), await(AppFunctions::buildLocalObject(third))}});

    const QString folder = projectFolder(projectId);
    EXPECT_EQ(readFile(folder + QStringLiteral("x.jpg")), QByteArray("first"));
    EXPECT_EQ(readFile(folder + QStringLiteral("x (2).jpg")), QByteArray("second"));
    EXPECT_EQ(readFile(folder + QStringLiteral("x (3).jpg")), QByteArray("third"));
    const QStringList names{QStringLiteral("x.jpg"), QStringLiteral("x (2).jpg"), QStringLiteral("x (3).jpg")};
    QStringList paths;
    QStringList shownNames;
    // Paths and names are collected in tree order, so the comparison also requires new nodes to
    // come after those already there.
    for (const auto& node : childrenOf(lastData()->rawData)) {
        paths << node.localFilePath();
        shownNames << node.name();
    }
    EXPECT_EQ(paths, (QStringList{folder + names[0], folder + names[1], folder + names[2]}));
    // Each node is named as its copy, in memory and in the document.
    EXPECT_EQ(shownNames, names);
    QStringList storedNames;
    for (const Value& node : storedTree(projectId, QStringLiteral("rawFiles")))
        storedNames << ps::LocalObjectModel::fromMap(node.toMap()).toEntity().name();
    EXPECT_EQ(storedNames, names);
}

// Qt's message handler is a plain function pointer and cannot capture a local list, so the list is
// reached through this pointer. While it is null, messages are dropped.
QStringList* importLines = nullptr;
void captureImportLines(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (importLines)
        importLines->append(message);
}

// Opening a FIFO for reading waits for a writer, so an import that opened the path before checking
// its kind could hang. The regular picture beside it shows that one refused file does not stop the
// rest.
TEST_F(ImportTest, WhatIsNotARegularFileIsLeftOutWithItsReasonBeforeItIsOpened)
{
    const QString projectId = uniqueId();
    open(projectId);
    const QString folder = userFolder(QStringLiteral("Odd-") + projectId);
    const QString picture = userFile(folder, QStringLiteral("a.jpg"), "a-bytes");
    const QString swapped = userFile(folder, QStringLiteral("pipe.jpg"), "b-bytes");
    // Both nodes are built while the files are still regular, so the refusal has to come from a
    // check at copy time and not from the picking step.
    const auto nodes = QList{await(AppFunctions::buildLocalObject(picture)), await(AppFunctions::buildLocalObject(swapped))};
    // Picked as a picture, a FIFO by the time it is copied.
    ASSERT_TRUE(QFile::remove(swapped));
    const QString fifo = makeFifo(swapped);
    ASSERT_FALSE(fifo.isEmpty());
    const FifoUnblocker unblocker(fifo);

    QStringList lines;
    importLines = &lines;
    qInstallMessageHandler(captureImportLines);
    run(ps::AddObjectsToRaw{{nodes[0], nodes[1]}});
    // A null handler brings back Qt's default. That comes before the pointer is cleared and before
    // lines goes out of scope, so no message can reach a dead list.
    qInstallMessageHandler(nullptr);
    importLines = nullptr;

    EXPECT_EQ(readFile(projectFolder(projectId) + QStringLiteral("a.jpg")), QByteArray("a-bytes"));
    EXPECT_FALSE(QFileInfo::exists(projectFolder(projectId) + QStringLiteral("pipe.jpg")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Not imported: Not a regular file: ") + fifo)) << lines.join('\n').toStdString();
}

TEST_F(ImportTest, AnImportThatCannotBeRecordedTakesItsCopiesBackAndLeavesTheTree)
{
    const QString projectId = uniqueId();
    // An existing node lets the test tell a tree left as it was from one that was emptied.
    const auto existing = rawFile(QStringLiteral("old"), QStringLiteral("old.jpg"));
    open(projectId, {existing});
    const QString folder = userFolder(QStringLiteral("Failing-") + projectId);
    userFile(folder, QStringLiteral("inner/a.jpg"));
    // The wrapper answers this failure without calling the real repository, so the document is not
    // changed and what remains to undo is the files already copied.
    repository->recordFailure = core::makeServerFailure(QStringLiteral("Failed to save raw files: offline"));

    run(ps::AddObjectsToRaw{{await(AppFunctions::buildLocalObject(folder))}});

    EXPECT_FALSE(QFileInfo::exists(projectFolder(projectId) + QFileInfo(folder).fileName()));
    EXPECT_EQ(childrenOf(lastData()->rawData), LocalObjectList{existing});
    EXPECT_FALSE(lastData()->isLoading);
    EXPECT_TRUE(toasts.messages().contains(QStringLiteral("Failed to save raw files: offline")));
}

TEST_F(ImportTest, AnImportGoesToTheFolderOpenWhenItStarted)
{
    const QString projectId = uniqueId();
    const QString clients = projectFolder(projectId) + QStringLiteral("Clients");
    open(projectId, {rawFolder(QStringLiteral("cl"), QStringLiteral("Clients"), {}, clients)});
    send(ps::OpenRawFolder{QStringLiteral("cl")});
    // A copy taken before the import. If the container changed shared child lists in place, the
    // new node would show up here as well.
    const Data shownBefore = *lastData();
    const QString source = userFile(userFolder(QStringLiteral("into-") + projectId), QStringLiteral("y.jpg"));

    // add is used instead of run, because run would wait for the import to end and the step back
    // to the parent would then come too late to matter.
    bloc->add(ps::AddObjectsToRaw{{await(AppFunctions::buildLocalObject(source))}});
    bloc->add(ps::BackToParentRawFolder{});
    ASSERT_TRUE(waitFor([&] { return lastData()->rawData->id() == QStringLiteral("root") && !lastData()->isLoading; }));

    EXPECT_TRUE(QFileInfo::exists(clients + QStringLiteral("/y.jpg")));
    const LocalObjectList top = childrenOf(lastData()->rawData);
    ASSERT_EQ(top.size(), 1);
    EXPECT_EQ(idsOf(childrenOf(top[0])).size(), 1);
    send(ps::OpenRawFolder{QStringLiteral("cl")});
    EXPECT_EQ(childrenOf(lastData()->rawData)[0].localFilePath(), clients + QStringLiteral("/y.jpg"));
    // A state once published stays as it was.
    EXPECT_TRUE(childrenOf(shownBefore.rawData).isEmpty());
    EXPECT_TRUE(childrenOf(shownBefore.project.rawFiles()[0]).isEmpty());
}

TEST_F(ImportTest, AReloadClearsTheBusyFlagAndTheImportStillLandsInTheReloadedTree)
{
    const QString projectId = uniqueId();
    open(projectId);
    // The gate holds the import between its last copy and its record. With one file the progress
    // is 1/1 there, yet the busy flag has to stay set.
    Gate recording;
    repository->recordGate = &recording;
    const QString source = userFile(userFolder(QStringLiteral("reload-") + projectId), QStringLiteral("z.jpg"));
    bloc->add(ps::AddObjectsToRaw{{await(AppFunctions::buildLocalObject(source))}});
    ASSERT_TRUE(waitFor([&] { return lastData()->progress == 1.0; }));
    EXPECT_TRUE(lastData()->isLoading);

    // Writes the document again without raw files and starts the project anew while the record
    // still waits. Reads have no gate here, so the reload can finish first.
    open(projectId);
    EXPECT_FALSE(lastData()->isLoading);
    recording.open();
    ASSERT_TRUE(waitFor([&] { return childrenOf(lastData()->rawData).size() == 1; }));
    // Lets late states arrive before the flag is checked, so that an import ending after the
    // reload cannot set it again unseen.
    ASSERT_TRUE(settle());
    EXPECT_FALSE(lastData()->isLoading);
    EXPECT_EQ(storedTree(projectId, QStringLiteral("rawFiles")).size(), 1u);
}

TEST_F(ImportTest, ADropIsSentOnlyWhileItsPanelIsShown)
{
    const QString projectId = uniqueId();
    open(projectId);
    QWidget panel;
    // importDroppedItems gets the panel and no container, so the container has to be reachable
    // from the panel through this scope.
    auto* scope = new core::ProviderScope(&panel);
    scope->provideValue(bloc);
    const QString folder = userFolder(QStringLiteral("drop-") + projectId);
    const QString picture = userFile(folder, QStringLiteral("d.jpg"));
    userFile(folder, QStringLiteral("d.txt"));

    // A new QWidget is hidden until show is called, so this drop comes to a panel nobody sees and
    // must add nothing.
    await(ps::import_actions::importDroppedItems(&panel, {picture}));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(childrenOf(lastData()->rawData).isEmpty());

    panel.show();
    // The text file travels with the picture and is left out, so one child is expected from two
    // paths.
    await(ps::import_actions::importDroppedItems(&panel, {picture, folder + QStringLiteral("/d.txt")}));
    ASSERT_TRUE(waitFor([&] { return childrenOf(lastData()->rawData).size() == 1 && !lastData()->isLoading; }));
    EXPECT_EQ(childrenOf(lastData()->rawData)[0].name(), QStringLiteral("d.jpg"));
}

// A hidden picture can be built into a node, but the import does not copy it. With nothing else in
// the list the user is told so, and the tree stays empty.
TEST_F(ImportTest, NothingToImportSaysSo)
{
    const QString projectId = uniqueId();
    open(projectId);
    const QString hidden = userFile(userFolder(QStringLiteral("hidden-") + projectId), QStringLiteral(".x.jpg"));
    run(ps::AddObjectsToRaw{{await(AppFunctions::buildLocalObject(hidden))}});
    EXPECT_TRUE(toasts.messages().contains(QStringLiteral("Nothing was imported.")));
    EXPECT_TRUE(childrenOf(lastData()->rawData).isEmpty());
}

} // namespace
} // namespace kv::test
