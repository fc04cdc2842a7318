/*
 * Checks the export of the files a client picked, from choosing them to writing them to disk. A
 * picked tree is first built out of the local and remote trees; an export run then copies such a
 * tree from the project's own folder into a destination, and its result reports success, the files
 * skipped and the files copied, in that order. The tests build real files, folders and links and
 * look at what is on disk afterwards. The last one covers the rule that decides whether a source
 * path belongs to a project, which also explains the sources the export refuses.
 */
#include "photo_selection_fixture.h"

#include "core/services/local_storage_service.h"
#include "features/photo_selection/domain/services/app_functions.h"
#include "features/photo_selection/presentation/bloc/export_run.h"

namespace kv::test {
namespace {

using photo_selection::AppFunctions;
using photo_selection::CpExportResult;
using photo_selection::ExportRun;

class PickedExportTest : public PhotoSelectionTest {
protected:
    // Flattens a tree into ids, with a node's children in brackets after it: folder A holding a2
    // gives "A", "[a2]". An empty child list gives "[]" while null children give nothing, so the
    // two can be told apart.
    static QStringList idsOf(const LocalObjectList& nodes)
    {
        QStringList ids;
        for (const LocalObjectEntity& node : nodes) {
            ids << node.id();
            if (node.children())
                ids << QStringLiteral("[") + idsOf(*node.children()).join(QLatin1Char(' ')) + QStringLiteral("]");
        }
        return ids;
    }
    // A file inside the project's own folder.
    static QString projectFile(const QString& projectId, const QString& relative, const QByteArray& bytes)
    {
        // The root is joined to the relative path without a separator, so it has to end in one.
        // The awaited value is dereferenced unchecked: the project id must be one that has a root
        // path.
        const QString root = *await(core::LocalStorageService::getLocalStorageRootPath(projectId));
        return writeAt(root + relative, bytes);
    }
    // The export run's result, awaited as its container awaits it.
    static CpExportResult exportCPFiles(const QString& projectId, const QString& destination, const LocalObjectList& tree)
    {
        // The owner lives until the run has ended, because the await below does not return before
        // that.
        QObject owner;
        ExportRun* run = ExportRun::start({projectId, destination, tree}, &owner);
        const std::optional<ExportRun::Outcome> outcome = await(run->ended());
        // A run that ends without an outcome becomes a default result, the same value the refusal
        // test expects.
        return outcome ? outcome->value : CpExportResult{};
    }
    static QString exportFolder()
    {
        return QDir::home().filePath(QStringLiteral("exports/") + uniqueId(QStringLiteral("e")));
    }
};

TEST_F(PickedExportTest, PickedTreeKeepsFoldersOnTheWayAndWholePickedFolders)
{
    // Each entry stands for one rule: A is a mere way to a picked file, B and Empty have no pick,
    // P and EmptyPicked are picked whole, and "top" is a file that carries children all the same.
    const LocalObjectList local{
        rawFolder(QStringLiteral("A"), QStringLiteral("A"),
            {rawFile(QStringLiteral("a1"), QStringLiteral("a1.jpg")),
                rawFile(QStringLiteral("a2"), QStringLiteral("a2.jpg")),
                rawFolder(QStringLiteral("A3"), QStringLiteral("A3"),
                    {rawFile(QStringLiteral("a31"), QStringLiteral("x.jpg"))})}),
        rawFolder(QStringLiteral("B"), QStringLiteral("B"), {rawFile(QStringLiteral("b1"), QStringLiteral("b1.jpg"))}),
        rawFolder(QStringLiteral("P"), QStringLiteral("P"), {rawFile(QStringLiteral("p1"), QStringLiteral("p1.jpg"))}),
        rawFolder(QStringLiteral("Empty"), QStringLiteral("Empty"), {}),
        rawFolder(QStringLiteral("EmptyPicked"), QStringLiteral("EmptyPicked"), {}),
        LocalObjectEntity(QStringLiteral("top"), QStringLiteral("top.jpg"), 1.0, QStringLiteral(".jpg"),
            LocalObjectList{rawFile(QStringLiteral("odd"), QStringLiteral("odd.jpg"))}, QString(), at(1), at(1)),
        rawFile(QStringLiteral("lower"), QStringLiteral("lower.jpg")),
        rawFile(QStringLiteral("ns"), QStringLiteral("ns.jpg")),
    };
    // P is picked with no remote children, yet p1 must come along, so a picked folder is taken
    // from the local tree. The status "SYNCED" is not a pick, whereas a lower-case "c" is.
    const RemoteObjectList remote{
        remoteFolder(QStringLiteral("A"), QStringLiteral("A"),
            {remoteFile(QStringLiteral("a2"), QStringLiteral("a2.jpg"), QStringLiteral("u"), QStringLiteral("C"))}),
        remoteFolder(QStringLiteral("P"), QStringLiteral("P"), {}, QStringLiteral("C")),
        remoteFolder(QStringLiteral("EmptyPicked"), QStringLiteral("EmptyPicked"), {}, QStringLiteral("C")),
        remoteFile(QStringLiteral("top"), QStringLiteral("top.jpg"), QStringLiteral("u"), QStringLiteral("C")),
        remoteFile(QStringLiteral("lower"), QStringLiteral("lower.jpg"), QStringLiteral("u"), QStringLiteral("c")),
        remoteFile(QStringLiteral("ns"), QStringLiteral("ns.jpg"), QStringLiteral("u"), QStringLiteral("SYNCED")),
    };
    const LocalObjectList localBefore = local;
    const LocalObjectList picked = AppFunctions::buildSelectedLocalTree(local, remote);
    // A shrinks to a2, losing a1 and the folder A3, and the local order is kept.
    EXPECT_EQ(idsOf(picked), (QStringList{"A", "[a2]", "P", "[p1]", "EmptyPicked", "[]", "top", "lower"}));
    // A folder picked whole is passed on unchanged, children included.
    EXPECT_EQ(picked[1], local[2]);
    // The children of "top" are dropped, since its type is not that of a folder.
    EXPECT_EQ(picked[3].children(), std::nullopt);
    // The builder has to prune copies; the caller's tree stays as it was.
    EXPECT_EQ(local, localBefore);
}

TEST_F(PickedExportTest, ExportCopiesPickedFilesReplacingAndCountsMissingCopies)
{
    const QString project = uniqueId();
    const QString a = projectFile(project, QStringLiteral("shoot/a.jpg"), "new a");
    const QString b = projectFile(project, QStringLiteral("b.jpg"), "b");
    const QString destination = exportFolder();
    // An older a.jpg already lies where the export will write, so the content check at the end
    // proves that it was replaced.
    QDir().mkpath(destination + QStringLiteral("/shoot"));
    QFile old(destination + QStringLiteral("/shoot/a.jpg"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old a");
    old.close();

    const LocalObjectList tree{
        rawFolder(
            QStringLiteral("S"), QStringLiteral("shoot"), {rawFile(QStringLiteral("a"), QStringLiteral("a.jpg"), a)}),
        rawFile(QStringLiteral("b"), QStringLiteral("b.jpg"), b),
        rawFile(QStringLiteral("gone"), QStringLiteral("gone.jpg"), QFileInfo(b).path() + QStringLiteral("/gone.jpg")),
        LocalObjectEntity(QStringLiteral("F"), QStringLiteral("noEntries"), 0, QStringLiteral("folder"), std::nullopt,
            QFileInfo(b).path(), at(1), at(1)),
    };
    const CpExportResult result = exportCPFiles(project, destination, tree);
    // One file skipped, gone.jpg, whose source does not exist, and two copied. A missing source
    // does not make the export fail, and the folder with null children counts in neither number.
    EXPECT_EQ(result, (CpExportResult{true, 1, 2}));
    EXPECT_EQ(filesBelow(destination), (QStringList{"b.jpg", "shoot/a.jpg"}));
    EXPECT_EQ(readFile(destination + QStringLiteral("/shoot/a.jpg")), QByteArray("new a"));
}

TEST_F(PickedExportTest, ExportNeverWritesOutsideItsFolder)
{
    const QString project = uniqueId();
    const QString inside = projectFile(project, QStringLiteral("in.jpg"), "in");
    const QString outside = writeFile(project + QStringLiteral("/outside.jpg"), "secret");
    const QString destination = exportFolder();
    // The parent of the destination, where "../escaped.jpg" and the x.jpg under ".." would land if
    // names were joined unchecked.
    const QString sibling = QFileInfo(destination).path();
    // A link in the destination that leads elsewhere.
    const QString elsewhere = QDir::home().filePath(QStringLiteral("elsewhere-") + project);
    QDir().mkpath(elsewhere);
    QDir().mkpath(destination);
    ASSERT_TRUE(QFile::link(elsewhere, destination + QStringLiteral("/linked")));
    // projectFile is used here to create the folder and get a path in it. The file is then
    // removed, because a link cannot be made over an existing file.
    const QString linkIntoProject = projectFile(project, QStringLiteral("placeholder"), "");
    QFile::remove(linkIntoProject);
    ASSERT_TRUE(QFile::link(outside, linkIntoProject));

    // Files 1 to 3 have names that are not a plain file name, 5 and 7 sit below folders that lead
    // out of the destination, 8 has its source outside the project, and 9 gets there through a
    // link. Just 10 is in order, and it comes last to show that the refusals before it do not stop
    // the run.
    const LocalObjectList tree{
        rawFile(QStringLiteral("1"), QStringLiteral("../escaped.jpg"), inside),
        rawFile(QStringLiteral("2"), QStringLiteral("a/b.jpg"), inside),
        rawFile(QStringLiteral("3"), QString(), inside),
        rawFolder(
            QStringLiteral("4"), QStringLiteral(".."), {rawFile(QStringLiteral("5"), QStringLiteral("x.jpg"), inside)}),
        rawFolder(QStringLiteral("6"), QStringLiteral("linked"),
            {rawFile(QStringLiteral("7"), QStringLiteral("x.jpg"), inside)}),
        rawFile(QStringLiteral("8"), QStringLiteral("outside.jpg"), outside),
        rawFile(QStringLiteral("9"), QStringLiteral("link.jpg"), linkIntoProject),
        rawFile(QStringLiteral("10"), QStringLiteral("in.jpg"), inside),
    };
    const CpExportResult result = exportCPFiles(project, destination, tree);
    // Files 1, 2, 3, 5, 7, 8 and 9 make 7 skipped; the folders 4 and 6 are not counted themselves.
    // One file is copied.
    EXPECT_EQ(result, (CpExportResult{true, 7, 1}));
    EXPECT_EQ(filesBelow(destination), (QStringList{"in.jpg"}));
    EXPECT_TRUE(filesBelow(elsewhere).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(sibling + QStringLiteral("/escaped.jpg")));
    EXPECT_FALSE(QFileInfo::exists(sibling + QStringLiteral("/x.jpg")));
}

TEST_F(PickedExportTest, EmptyFolderIsRefusedAndAnEmptyTreeMakesTheFolder)
{
    const QString project = uniqueId();
    // A destination of nothing but spaces is treated like an empty one.
    for (const QString& empty : {QString(), QStringLiteral("  ")})
        EXPECT_EQ(exportCPFiles(project, empty, {}), CpExportResult{});

    // None of these nested folders exists yet, so the export must create the whole path, even with
    // no file to put in it.
    const QString destination = exportFolder() + QStringLiteral("/deeper/still");
    EXPECT_EQ(exportCPFiles(project, destination, {}), (CpExportResult{true, 0}));
    EXPECT_TRUE(QDir(destination).exists());
}

TEST_F(PickedExportTest, AFailedCopyStopsTheExport)
{
    const QString project = uniqueId();
    const QString first = projectFile(project, QStringLiteral("first.jpg"), "1");
    const QString second = projectFile(project, QStringLiteral("second.jpg"), "2");
    const QString destination = exportFolder();
    // A folder where the first file should go cannot be replaced by a file.
    QDir().mkpath(destination + QStringLiteral("/first.jpg"));
    // Unlike a missing source, which is just counted, a copy that cannot be written ends the run.
    // The files go in tree order, so second.jpg, which could have been copied, must not appear.
    const CpExportResult result = exportCPFiles(project, destination,
        {rawFile(QStringLiteral("1"), QStringLiteral("first.jpg"), first),
            rawFile(QStringLiteral("2"), QStringLiteral("second.jpg"), second)});
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral("/second.jpg")));
}

TEST_F(PickedExportTest, OnlyExistingPathsInsideTheProjectFolderCount)
{
    const QString project = uniqueId();
    const QString inside = projectFile(project, QStringLiteral("sub/in.jpg"), "x");
    const QString outside = writeFile(project + QStringLiteral("/out.jpg"), "x");
    const QString root = *await(core::LocalStorageService::getLocalStorageRootPath(project));
    EXPECT_TRUE(await(core::LocalStorageService::isInsideProjectFolder(project, inside)));
    // The path steps out of sub and back in, so it is resolved before it is compared and the file
    // still counts.
    EXPECT_TRUE(
        await(core::LocalStorageService::isInsideProjectFolder(project, root + QStringLiteral("sub/../sub/in.jpg"))));
    EXPECT_FALSE(await(core::LocalStorageService::isInsideProjectFolder(project, outside)));
    EXPECT_FALSE(await(core::LocalStorageService::isInsideProjectFolder(
        project, root + QStringLiteral("../") + project + QStringLiteral("x"))));
    EXPECT_FALSE(
        await(core::LocalStorageService::isInsideProjectFolder(project, root + QStringLiteral("missing.jpg"))));
    // The project folder itself is not inside itself.
    EXPECT_FALSE(await(core::LocalStorageService::isInsideProjectFolder(project, root)));
    // The id is checked as well: ".." is refused although the path given with it exists.
    EXPECT_FALSE(await(core::LocalStorageService::isInsideProjectFolder(QStringLiteral(".."), inside)));
    // A project folder beside it whose name starts the same is not inside.
    const QString twin = projectFile(project + QStringLiteral("0"), QStringLiteral("t.jpg"), "x");
    // The twin file exists, so the refusal comes from where it lies. Comparing the paths as plain
    // text, without the separator after the project id, would let it pass.
    EXPECT_FALSE(await(core::LocalStorageService::isInsideProjectFolder(project, twin)));
}

} // namespace
} // namespace kv::test
