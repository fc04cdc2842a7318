/*
 * Sends removal events through the bloc and compares the toasts, the stored document, the files on
 * disk and the published states. A removal first refuses synced items, then takes the references
 * of the rest out of the document, and only then deletes files. This order means a failed document
 * write costs no file. The fixture's list of seen states grows through a whole test, so tests note
 * its size before an event to look at that event's states alone.
 */
#include "photo_selection_bloc_fixture.h"

#include <QFile>

namespace kv::test {
namespace {

class RemovalTest : public PhotoSelectionBlocTest {
protected:
    // Ids of the top level of the stored raw tree only; nested nodes are not listed.
    QStringList storedIds(const QString& projectId) const
    {
        QStringList ids;
        for (const Value& node : storedTree(projectId, QStringLiteral("rawFiles")))
            ids << ps::LocalObjectModel::fromMap(node.toMap()).id();
        return ids;
    }
};

// Shoot is refused as a whole because one file three folders down is synced, while loose.jpg from
// the same selection is removed.
TEST_F(RemovalTest, SyncedItemsAreRefusedAndKeepTheirFilesWhileTheOthersGoDocumentFirst)
{
    const QString projectId = uniqueId();
    const QString synced = projectFile(projectId, QStringLiteral("synced.jpg"));
    const QString deep = projectFile(projectId, QStringLiteral("Shoot/Day/Cam/deep.jpg"));
    const QString loose = projectFile(projectId, QStringLiteral("loose.jpg"));
    const QString folderPath = projectFolder(projectId) + QStringLiteral("Shoot");
    const auto deepNode = rawFile(QStringLiteral("deep"), QStringLiteral("deep.jpg"), deep);
    const auto shoot = rawFolder(QStringLiteral("shoot"), QStringLiteral("Shoot"),
        {rawFolder(QStringLiteral("day"), QStringLiteral("Day"), {rawFolder(QStringLiteral("cam"), QStringLiteral("Cam"), {deepNode})})},
        folderPath);
    // The remote list is flat, so "deep" is matched by its id and not by its place in the tree.
    open(projectId,
        {rawFile(QStringLiteral("synced"), QStringLiteral("synced.jpg"), synced), shoot,
            rawFile(QStringLiteral("loose"), QStringLiteral("loose.jpg"), loose)},
        {remoteFile(QStringLiteral("synced"), QStringLiteral("synced.jpg"), QStringLiteral("u")),
            remoteFile(QStringLiteral("deep"), QStringLiteral("deep.jpg"), QStringLiteral("u"))});
    bool looseExistedAtRemoval = false;
    // Runs while the references are being removed, and notes whether the file is still on disk at
    // that moment. Only the item that was not refused may arrive here.
    repository->onRemoveReferences = [&](const LocalObjectList& items) {
        EXPECT_EQ(idsOf(items), QStringList{QStringLiteral("loose")});
        looseExistedAtRemoval = QFileInfo::exists(loose);
    };

    const QStringList selection{QStringLiteral("synced"), QStringLiteral("shoot"), QStringLiteral("loose")};
    send(ps::SelectRawFiles{selection});
    run(ps::RemoveFilesFromRaw{selection});

    // One message per refused item, in the order of the selection, naming the selected folder and
    // not the synced file inside it.
    EXPECT_EQ(toasts.messages(), (QStringList{QStringLiteral("synced.jpg is already synced and cannot be deleted."),
                                     QStringLiteral("Shoot is already synced and cannot be deleted.")}));
    EXPECT_TRUE(looseExistedAtRemoval);
    EXPECT_FALSE(QFileInfo::exists(loose));
    EXPECT_TRUE(QFileInfo::exists(synced));
    EXPECT_TRUE(QFileInfo::exists(deep));
    EXPECT_EQ(storedIds(projectId), (QStringList{QStringLiteral("synced"), QStringLiteral("shoot")}));
    EXPECT_EQ(idsOf(childrenOf(lastData()->rawData)), (QStringList{QStringLiteral("synced"), QStringLiteral("shoot")}));
    // The selection stays as it was, including the id of the removed item.
    EXPECT_EQ(lastData()->selectedFileIds, selection);
    EXPECT_FALSE(lastData()->isLoading);
}

// Three files give four steps, 0, 1/3, 2/3 and 1. The folder is no step of its own, though it is
// deleted too.
TEST_F(RemovalTest, ProgressCountsEveryLeafAndTheFolderGoesWithItsContents)
{
    const QString projectId = uniqueId();
    const QString folderPath = projectFolder(projectId) + QStringLiteral("Set");
    LocalObjectList leaves;
    for (const QString& name : {QStringLiteral("1.jpg"), QStringLiteral("2.jpg"), QStringLiteral("3.jpg")})
        leaves.append(rawFile(name, name, projectFile(projectId, QStringLiteral("Set/") + name)));
    open(projectId, {rawFolder(QStringLiteral("set"), QStringLiteral("Set"), leaves, folderPath)});

    // Leaves the states published by open() out of the checks.
    const size_t before = seen.size();
    run(ps::RemoveFilesFromRaw{{QStringLiteral("set")}});

    EXPECT_EQ(progressSteps(before), (std::vector<double>{0.0, 1.0 / 3, 2.0 / 3, 1.0}));
    EXPECT_EQ(dataStates(before).front().loadingLabel, QStringLiteral("Removing"));
    EXPECT_FALSE(QFileInfo::exists(folderPath));
    EXPECT_TRUE(storedIds(projectId).isEmpty());
    EXPECT_TRUE(childrenOf(lastData()->rawData).isEmpty());
}

// An entry can always leave the tree, but its file is deleted only if it lies in the project and
// no remaining entry uses it.
TEST_F(RemovalTest, NothingOutsideTheProjectOrStillInUseIsDeletedAndNoLinkIsFollowed)
{
    const QString projectId = uniqueId();
    const QString outside = writeFile(QStringLiteral("outside-") + projectId + QStringLiteral(".jpg"), "keep");
    const QString linkTarget = writeFile(QStringLiteral("target-") + projectId + QStringLiteral(".jpg"), "keep");
    const QString link = projectFolder(projectId) + QStringLiteral("link.jpg");
    // The link lies inside the project but points outside it: the link itself may go, its target
    // may not.
    QFile::link(linkTarget, link);
    const QString shared = projectFile(projectId, QStringLiteral("Album/shared.jpg"));
    const QString album = projectFolder(projectId) + QStringLiteral("Album");
    // Shares both the folder and the file with "twin" below, so after twin's removal they are
    // still in use.
    const auto keeper = rawFolder(QStringLiteral("keeper"), QStringLiteral("Album"),
        {rawFile(QStringLiteral("k1"), QStringLiteral("shared.jpg"), shared)}, album);
    open(projectId,
        {rawFile(QStringLiteral("out"), QStringLiteral("outside.jpg"), outside),
            rawFile(QStringLiteral("link"), QStringLiteral("link.jpg"), link),
            rawFolder(QStringLiteral("twin"), QStringLiteral("Album"),
                {rawFile(QStringLiteral("t1"), QStringLiteral("shared.jpg"), shared)}, album),
            keeper});

    run(ps::RemoveFilesFromRaw{{QStringLiteral("out"), QStringLiteral("link"), QStringLiteral("twin")}});

    EXPECT_EQ(readFile(outside), QByteArray("keep"));
    // This looks at the link itself and not at its target, so false means the link is gone.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(linkTarget), QByteArray("keep"));
    EXPECT_TRUE(QFileInfo::exists(shared));
    EXPECT_EQ(idsOf(childrenOf(lastData()->rawData)), QStringList{QStringLiteral("keeper")});
    // Files left on disk are passed over without a message; toasts are for synced items.
    EXPECT_TRUE(toasts.messages().isEmpty());
}

// The references are removed before any file, so when that step fails nothing on disk has been
// touched yet.
TEST_F(RemovalTest, AFailedReferenceRemovalPublishesTheFailureAndKeepsEveryFile)
{
    const QString projectId = uniqueId();
    const QString file = projectFile(projectId, QStringLiteral("a.jpg"));
    open(projectId, {rawFile(QStringLiteral("a"), QStringLiteral("a.jpg"), file)});
    repository->removeFailure = core::makeServerFailure(QStringLiteral("Failed to delete raw files: offline"));

    run(ps::RemoveFilesFromRaw{{QStringLiteral("a")}});

    // The failure must be the last state; no data state may follow and hide it.
    ASSERT_TRUE(std::holds_alternative<ps::PhotoSelectionFailed>(seen.back()));
    EXPECT_EQ(std::get<ps::PhotoSelectionFailed>(seen.back()).failure, repository->removeFailure);
    EXPECT_TRUE(QFileInfo::exists(file));
    // The busy entry went with the failure.
    send(ps::SelectRawFiles{{QStringLiteral("a")}});
    EXPECT_FALSE(lastData()->isLoading);
    // The entry is still in the tree, matching the document, which was not changed.
    EXPECT_EQ(idsOf(childrenOf(lastData()->rawData)), QStringList{QStringLiteral("a")});
}

// The same id is synced in the first project and not in the second, so ids cached for the first
// would wrongly block the removal in the second.
TEST_F(RemovalTest, TheSyncedIdCacheServesOneProjectOnly)
{
    const QString first = uniqueId();
    const QString second = uniqueId();
    open(first, {rawFile(QStringLiteral("shared-id"), QStringLiteral("a.jpg"))},
        {remoteFile(QStringLiteral("shared-id"), QStringLiteral("a.jpg"), QStringLiteral("u"))});
    // The refusal shows that the synced ids of the first project were looked up.
    run(ps::RemoveFilesFromRaw{{QStringLiteral("shared-id")}});
    EXPECT_EQ(idsOf(childrenOf(lastData()->rawData)), QStringList{QStringLiteral("shared-id")});

    // Still within the cache's lifetime, so only the change of project can keep the old ids from
    // being used.
    now += std::chrono::seconds(100);
    open(second, {rawFile(QStringLiteral("shared-id"), QStringLiteral("b.jpg"))});
    run(ps::RemoveFilesFromRaw{{QStringLiteral("shared-id")}});
    EXPECT_TRUE(childrenOf(lastData()->rawData).isEmpty());
    // Only the first project's refusal is there; the second removal added none.
    EXPECT_EQ(toasts.messages(), QStringList{QStringLiteral("a.jpg is already synced and cannot be deleted.")});
}

// The open folder is the root, whose only child is "f". "n" lies one level deeper, so the event
// finds nothing to remove.
TEST_F(RemovalTest, IdsThatAreNoChildrenOfTheOpenFolderChangeNothing)
{
    const QString projectId = uniqueId();
    const auto nested = rawFile(QStringLiteral("n"), QStringLiteral("n.jpg"));
    open(projectId, {rawFolder(QStringLiteral("f"), QStringLiteral("F"), {nested})});
    const size_t before = seen.size();
    run(ps::RemoveFilesFromRaw{{QStringLiteral("n")}});
    // Progress starts at 0 and never moves, as there is no file to count. The second data state
    // carries no progress and ends the run.
    EXPECT_EQ(progressSteps(before), std::vector<double>{0.0});
    EXPECT_EQ(dataStates(before).size(), 2u);
    EXPECT_EQ(storedIds(projectId), QStringList{QStringLiteral("f")});
}

} // namespace
} // namespace kv::test
