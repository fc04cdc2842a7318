#include "features/photo_selection/presentation/bloc/sync/remote_tree_pruning.h"
#include "features/photo_selection/presentation/bloc/sync/sync_tree.h"
#include "features/photo_selection/presentation/bloc/sync/synced_marks.h"
#include "photo_selection_fixture.h"

namespace kv::test {
namespace {

namespace ps = photo_selection;
namespace tree = photo_selection::sync_tree;

class SyncTreeTest : public PhotoSelectionTest {
protected:
    // a, Shoot { b, Day { c }, Empty {} }, d
    LocalObjectList raw() const
    {
        return {rawFile("a", "a.jpg"),
            rawFolder("shoot", "Shoot", {rawFile("b", "b.jpg"), rawFolder("day", "Day", {rawFile("c", "c.jpg")}),
                                            rawFolder("empty", "Empty", {})}),
            rawFile("d", "d.jpg")};
    }
    static QStringList describe(const QList<tree::Leaf>& leaves)
    {
        QStringList out;
        for (const tree::Leaf& leaf : leaves) {
            QStringList path;
            for (const LocalObjectEntity& folder : leaf.ancestors)
                path << folder.id();
            path << leaf.file.id();
            out << path.join('/');
        }
        return out;
    }
    static QString shape(const RemoteObjectList& nodes)
    {
        QStringList parts;
        for (const RemoteObjectEntity& node : nodes) {
            QString part = node.id() + ':' + node.status();
            if (node.children())
                part += '{' + shape(*node.children()) + '}';
            parts << part;
        }
        return parts.join(' ');
    }
};

TEST_F(SyncTreeTest, RunsTakeTheirFilesInTreeOrderWithTheirFolders)
{
    // b has a URL, c's node has an empty one and d's none: only b counts as synced.
    const RemoteObjectList remote{remoteFolder("shoot", "Shoot",
                                      {remoteFile("b", "b.jpg", "https://x/b"), remoteFile("c", "c.jpg", QString())}),
        remoteFile("d", "d.jpg")};
    EXPECT_EQ(tree::syncedIds(remote), QSet<QString>{"b"});
    EXPECT_EQ(describe(tree::unsyncedLeaves(raw(), tree::syncedIds(remote))), (QStringList{"a", "shoot/day/c", "d"}));

    struct Case {
        QStringList selection;
        QStringList leaves;
    };
    const Case cases[] = {
        {{"shoot"}, {"shoot/b", "shoot/day/c"}},
        {{"day", "d", "a"}, {"a", "shoot/day/c", "d"}},
        {{"empty", "missing"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(tree::selectedLeaves(raw(), QSet<QString>(c.selection.cbegin(), c.selection.cend()))), c.leaves)
            << c.selection.join(' ').toStdString();
    }
}

TEST_F(SyncTreeTest, ASyncedFileEntersItsFolderChainKeepingTheFoldersThatStand)
{
    const LocalObjectList ancestors{rawFolder("shoot", "Shoot", {}), rawFolder("day", "Day", {})};
    const RemoteObjectEntity node("c", "c.jpg", ".jpg", QStringLiteral("https://x/c"), at(1), "NS", std::nullopt);
    EXPECT_EQ(shape({tree::chainFor(ancestors, node)}), "shoot:NS{day:NS{c:NS}}");
    EXPECT_EQ(shape({tree::chainFor({}, node)}), "c:NS");

    struct Case {
        const char* what;
        RemoteObjectList before;
        QString after;
        tree::FileId fileId = tree::FileId::MayBeInTree;
    };
    const Case cases[] = {
        {"no folders yet", {remoteFile("a", "a.jpg", "https://x/a")}, "a:NS shoot:NS{day:NS{c:NS}}"},
        {"a picked folder stands", {remoteFolder("shoot", "Shoot", {remoteFile("b", "b.jpg", "u")}, "C")},
            "shoot:C{b:NS day:NS{c:NS}}"},
        {"a new file goes to the end of its folder",
            {remoteFolder("shoot", "Shoot", {remoteFolder("day", "Day", {remoteFile("e", "e.jpg")}), remoteFile("b", "b.jpg")})},
            "shoot:NS{day:NS{e:NS c:NS} b:NS}", tree::FileId::NotInTree},
        {"the file's old node is replaced in place",
            {remoteFolder("shoot", "Shoot", {remoteFolder("day", "Day", {remoteFile("c", "c.jpg", "old"), remoteFile("e", "e.jpg")})})},
            "shoot:NS{day:NS{c:NS e:NS}}"},
        // As in the document: a sync never takes a client's pick away.
        {"the file's picked node keeps its pick",
            {remoteFolder("shoot", "Shoot", {remoteFolder("day", "Day", {remoteFile("c", "c.jpg", "old", "c"), remoteFile("e", "e.jpg")})})},
            "shoot:NS{day:NS{c:c e:NS}}"},
    };
    for (const Case& c : cases) {
        const QString before = shape(c.before);
        const RemoteObjectList after = tree::withFileInFolder(c.before, node, ancestors, c.fileId);
        EXPECT_EQ(shape(after), c.after) << c.what;
        EXPECT_EQ(ps::remote_tree::lookupOf(after).value("c").url(), "https://x/c") << c.what;
        // The tree it was given is left as it was: a published state shares it.
        EXPECT_EQ(shape(c.before), before) << c.what;
    }
}

// The skip test of a sync: the first node of an id, each node before its children, decides.
TEST_F(SyncTreeTest, SyncedMarksAnswerForTheFirstNodeOfAnIdAndFollowTheFilesASyncPlaces)
{
    const QString synced = QStringLiteral("SYNCED");
    const RemoteObjectList tree{remoteFile("a", "a.jpg", QStringLiteral("https://x/a")),
        remoteFile("g", "g.jpg", QStringLiteral("https://x/g"), synced),
        remoteFolder("shoot", "Shoot",
            {remoteFile("b", "b.jpg", QStringLiteral("https://x/b"), synced), remoteFile("e", "e.jpg", std::nullopt, synced),
                remoteFile("f", "f.jpg", QStringLiteral("https://x/f")), remoteFile("g", "g.jpg")}),
        remoteFile("f", "f.jpg", QStringLiteral("https://x/f2"), synced)};
    ps::SyncedMarks marks;
    struct Case {
        const char* id;
        bool marked;
    };
    for (const Case& c :
        {Case{"a", false}, Case{"b", true}, Case{"e", false}, Case{"f", false}, Case{"g", true}, Case{"missing", false}})
        EXPECT_EQ(marks.isMarkedSynced(tree, c.id), c.marked) << c.id;
    for (const char* id : {"a", "shoot", "e", "f"})
        EXPECT_TRUE(marks.holds(tree, id)) << id;
    EXPECT_FALSE(marks.holds(tree, "missing"));

    const LocalObjectList ancestors{rawFolder("shoot", "Shoot", {})};
    // A new file placed by the sync: the other answers stand.
    const RemoteObjectList placed = tree::withFileInFolder(tree, remoteFile("n", "n.jpg", QStringLiteral("https://x/n")), ancestors);
    marks.followPlacement(tree, placed, "n");
    EXPECT_TRUE(marks.holds(placed, "n"));
    EXPECT_FALSE(marks.isMarkedSynced(placed, "n"));
    EXPECT_TRUE(marks.isMarkedSynced(placed, "b"));
    // A marked file synced again carries the sync's own status.
    const RemoteObjectList again = tree::withFileInFolder(placed, remoteFile("b", "b.jpg", QStringLiteral("https://x/b2")), ancestors);
    marks.followPlacement(placed, again, "b");
    EXPECT_FALSE(marks.isMarkedSynced(again, "b"));
    // Placed where a later node of its id stood, a file leaves the first node's mark as it was.
    const RemoteObjectList later = tree::withFileInFolder(again, remoteFile("g", "g.jpg", QStringLiteral("https://x/g2")), ancestors);
    marks.followPlacement(again, later, "g");
    EXPECT_TRUE(marks.isMarkedSynced(later, "g"));
    // A tree that came another way, say a project loaded again, is read afresh.
    const RemoteObjectList loaded{remoteFile("n", "n.jpg", QStringLiteral("https://x/n"), synced)};
    EXPECT_TRUE(marks.isMarkedSynced(loaded, "n"));
    EXPECT_FALSE(marks.isMarkedSynced(loaded, "b"));
    // A placement into a tree the marks were not made from leaves them to be made again.
    const RemoteObjectList other = tree::withFileInFolder(tree, remoteFile("m", "m.jpg", QStringLiteral("https://x/m")), ancestors);
    marks.followPlacement(tree, other, "m");
    EXPECT_TRUE(marks.isMarkedSynced(other, "b"));
}

} // namespace
} // namespace kv::test
