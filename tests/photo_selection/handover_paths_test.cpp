// Which picked files a hand-over takes: the files below the folder on show, and of those the
// ones that may leave the machine.
#include "features/photo_selection/presentation/widgets/handover/picked_paths.h"
#include "hostile_files.h"
#include "photo_selection_bloc_fixture.h"

namespace kv::test {
namespace {

namespace handover = photo_selection::handover;

class HandOverPathsTest : public PhotoSelectionBlocTest {};

// The picked status sits on remote nodes, while the paths come from the local nodes that share
// their ids. The walk takes children in list order and enters a subfolder where it stands: b.jpg,
// then Day/c.txt, then d.jpg. Nothing is filtered by extension at this step, which is why c.txt is
// expected.
TEST_F(HandOverPathsTest, PathsComeDepthFirstFromBelowThePickedFolderOnShow)
{
    const QString projectId = uniqueId();
    const QString a = uniqueId(), b = uniqueId(), c = uniqueId(), d = uniqueId(), day = uniqueId(), shoot = uniqueId();
    const LocalObjectList raw{
        rawFile(a, QStringLiteral("a.jpg"), QStringLiteral("/p/a.jpg")),
        rawFolder(shoot, QStringLiteral("Shoot"),
                  {rawFile(b, QStringLiteral("b.jpg"), QStringLiteral("/p/Shoot/b.jpg")),
                   rawFolder(day, QStringLiteral("Day"), {rawFile(c, QStringLiteral("c.txt"), QStringLiteral("/p/Shoot/Day/c.txt"))}),
                   rawFile(d, QStringLiteral("d.jpg"), QStringLiteral("/p/Shoot/d.jpg"))}),
    };
    // b, c and d have no remote node of their own. They are expected all the same, because the
    // status "C" on shoot covers what lies below it.
    const RemoteObjectList remote{
        remoteFile(a, QStringLiteral("a.jpg"), QStringLiteral("u"), QStringLiteral("C")),
        remoteFolder(shoot, QStringLiteral("Shoot"), {}, QStringLiteral("C")),
    };
    open(projectId, raw, remote);
    EXPECT_EQ(handover::pickedFilesOf(bloc->state()).paths,
              QStringList({"/p/a.jpg", "/p/Shoot/b.jpg", "/p/Shoot/Day/c.txt", "/p/Shoot/d.jpg"}));
    EXPECT_EQ(handover::pickedFilesOf(bloc->state()).projectId, projectId);

    // Opening shoot makes it the folder on show, so the walk starts one level lower and a.jpg, its
    // sibling, drops out.
    send(ps::OpenCpFolder{shoot});
    EXPECT_EQ(handover::pickedFilesOf(bloc->state()).paths,
              QStringList({"/p/Shoot/b.jpg", "/p/Shoot/Day/c.txt", "/p/Shoot/d.jpg"}));

    // A folder without a child list adds nothing; outside a data state there is nothing at all.
    EXPECT_TRUE(handover::collectPickedPaths(rawFolder(uniqueId(), QStringLiteral("root"),
                                                       {LocalObjectEntity(uniqueId(), QStringLiteral("empty"), 0,
                                                                          QStringLiteral("folder"), std::nullopt,
                                                                          QStringLiteral("/p/empty"), at(0), at(0))}))
                    .isEmpty());
    // A state that is still loading carries no project, so the answer is an empty list and an
    // empty id rather than a failure.
    const auto none = handover::pickedFilesOf(ps::PhotoSelectionState(ps::PhotoSelectionLoadInProgress{}));
    EXPECT_TRUE(none.paths.isEmpty());
    EXPECT_EQ(none.projectId, QString());
}

TEST_F(HandOverPathsTest, TheDistributionFilterKeepsExistingImageFilesInsideTheProjectOnce)
{
    const QString projectId = uniqueId();
    const QString folder = projectFolder(projectId);
    const QString outsideFile = writeFile(uniqueId() + QStringLiteral("/elsewhere.jpg"), "x");
    // The link's name lies in the project folder and its target does not, so comparing path text
    // alone would keep it.
    QFile::link(outsideFile, folder + QStringLiteral("link.jpg"));
    QDir().mkpath(folder + QStringLiteral("folder.jpg"));
    // With both flags false a path is expected in neither list: the filter drops it without
    // reporting it.
    struct Case {
        QString path;
        bool kept;
        bool outside;
    };
    // A braced list is evaluated in order, so the files are made from top to bottom. The second
    // upper.JPG names a file that already exists and has to be dropped as a repeat, not as
    // missing.
    const std::vector<Case> cases{
        {projectFile(projectId, QStringLiteral("upper.JPG")), true, false},
        {projectFile(projectId, QStringLiteral("deep/a.jpeg")), true, false},
        {projectFile(projectId, QStringLiteral("b.Png")), true, false},
        {projectFile(projectId, QStringLiteral("c.webp")), true, false},
        {projectFile(projectId, QStringLiteral("upper.JPG")), false, false}, // the same path again
        {projectFile(projectId, QStringLiteral("scan.tiff")), false, false},
        {projectFile(projectId, QStringLiteral("noextension")), false, false},
        {folder + QStringLiteral("folder.jpg"), false, false},
        {folder + QStringLiteral("missing.jpg"), false, false},
        {makeFifo(folder + QStringLiteral("fifo.jpg")), false, false},
        {outsideFile, false, true},
        {folder + QStringLiteral("link.jpg"), false, true}, // inside by name, outside once resolved
        {writeAt(folder + QStringLiteral("../") + uniqueId() + QStringLiteral(".jpg"), "x"), false, true}, // climbs out
    };
    QStringList paths;
    for (const Case& c : cases)
        paths << c.path;
    const handover::FilteredPaths filtered = handover::filterDistributionPaths(paths, folder);
    QStringList kept, outside;
    // Expectations are gathered in table order, so the comparisons below also require the filter
    // to keep the order of its input.
    for (const Case& c : cases) {
        if (c.kept)
            kept << c.path;
        if (c.outside)
            outside << c.path;
    }
    EXPECT_EQ(filtered.kept, kept);
    EXPECT_EQ(filtered.outside, outside);

    // For an album only what lies outside goes; missing paths and folders stay for the run to
    // count as failed.
    const handover::FilteredPaths forAlbum = handover::dropPathsOutsideProject(paths, folder);
    EXPECT_EQ(forAlbum.outside, outside);
    // Thirteen paths less three outside leaves ten. The repeated upper.JPG is among them, so
    // unlike the filter above this one does not remove duplicates.
    EXPECT_EQ(forAlbum.kept.size(), paths.size() - outside.size());
    // Without a project folder nothing that exists may go.
    EXPECT_TRUE(handover::filterDistributionPaths(paths, QString()).kept.isEmpty());
}

} // namespace
} // namespace kv::test
