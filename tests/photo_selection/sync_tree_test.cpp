#include "features/photo_selection/presentation/bloc/sync/sync_tree.h"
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
    };
    const Case cases[] = {
        {"no folders yet", {remoteFile("a", "a.jpg", "https://x/a")}, "a:NS shoot:NS{day:NS{c:NS}}"},
        {"a picked folder stands", {remoteFolder("shoot", "Shoot", {remoteFile("b", "b.jpg", "u")}, "C")},
            "shoot:C{b:NS day:NS{c:NS}}"},
        {"the file's old node is replaced in place",
            {remoteFolder("shoot", "Shoot", {remoteFolder("day", "Day", {remoteFile("c", "c.jpg", "old"), remoteFile("e", "e.jpg")})})},
            "shoot:NS{day:NS{c:NS e:NS}}"},
        // As in the document: a sync never takes a client's pick away.
        {"the file's picked node keeps its pick",
            {remoteFolder("shoot", "Shoot", {remoteFolder("day", "Day", {remoteFile("c", "c.jpg", "old", "c"), remoteFile("e", "e.jpg")})})},
            "shoot:NS{day:NS{c:c e:NS}}"},
    };
    for (const Case& c : cases) {
        const RemoteObjectList after = tree::withFileInFolder(c.before, node, ancestors);
        EXPECT_EQ(shape(after), c.after) << c.what;
        EXPECT_EQ(tree::findRemote(after, "c")->url(), "https://x/c") << c.what;
    }
}

} // namespace
} // namespace kv::test
