/*
 * Leads a tally of synced leaves through a series of tree revisions and checks it after each one
 * against two figures: a number worked out by hand and a fresh walk of the whole tree. Each
 * revision is built from the one before and the same tally object follows them in turn, so the
 * steps depend on their order, and wrong state left by one can show in those after it.
 */
#include "features/photo_selection/presentation/bloc/sync/remote_tree_pruning.h"
#include "features/photo_selection/presentation/bloc/sync/sync_tree.h"
#include "features/photo_selection/presentation/widgets/synced_leaf_tally.h"
#include "photo_selection_fixture.h"

namespace kv::test {
namespace {

namespace ps = photo_selection;
namespace tree = photo_selection::sync_tree;

class SyncedLeafTallyTest : public PhotoSelectionTest {
protected:
    // The ids of leaves with a URL, gathered afresh from the whole tree.
    static void gather(const RemoteObjectList& nodes, QSet<QString>& ids)
    {
        // A branch is only descended into, so a URL of its own would not count. The set folds an
        // id that stands in several folders into one entry.
        for (const RemoteObjectEntity& node : nodes) {
            if (ps::isBranch(node))
                gather(*node.children(), ids);
            else if (node.url() && !node.url()->isEmpty())
                ids.insert(node.id());
        }
    }
};

TEST_F(SyncedLeafTallyTest, FollowsEachRevisionOfATreeAsAFreshCountWould)
{
    const LocalObjectList shoot{rawFolder("shoot", "Shoot", {})};
    const LocalObjectList day{rawFolder("shoot", "Shoot", {}), rawFolder("day", "Day", {})};
    const auto synced = [](const QString& id) {
        return RemoteObjectEntity(id, id + ".jpg", ".jpg", QStringLiteral("https://x/") + id, at(1), "NS", std::nullopt);
    };
    struct Step {
        const char* what;
        std::function<RemoteObjectList(const RemoteObjectList&)> change;
        int count;
    };
    // Counts are of distinct ids: the starting b, e and f make 3, n makes 4, c gains its URL for
    // 5, m makes 6, and n again adds nothing.
    const Step steps[] = {
        {"a file placed in a folder", [&](const RemoteObjectList& t) { return tree::withFileInFolder(t, synced("n"), shoot); }, 4},
        {"a file without a URL synced", [&](const RemoteObjectList& t) { return tree::withFileInFolder(t, synced("c"), shoot); }, 5},
        {"a folder made with its first file", [&](const RemoteObjectList& t) { return tree::withFileInFolder(t, synced("m"), day); }, 6},
        {"a synced file placed again", [&](const RemoteObjectList& t) { return tree::withFileInFolder(t, synced("n"), shoot); }, 6},
        // b stands in two folders: it counts once, and until both go.
        {"one of two nodes of an id removed", [&](const RemoteObjectList& t) {
             RemoteObjectList out = t;
             // The last node is the folder old with b and f: f goes, but b still stands in shoot,
             // so 6 becomes 5.
             out.removeLast();
             return out;
         }, 5},
        {"entries before others removed", [](const RemoteObjectList& t) { return ps::remote_tree::pruned(t, {"c", "n"}); }, 3},
        {"a folder turned into a file", [&](const RemoteObjectList& t) {
             RemoteObjectList out = t;
             // The folder takes b and m with it, and its id now counts as a file: shoot and e are
             // left, so 3 becomes 2.
             out.first() = synced("shoot");
             return out;
         }, 2},
        {"the same tree read anew", [&](const RemoteObjectList& t) {
             RemoteObjectList out;
             // The top-level nodes are constructed again from their own fields, so the tally meets
             // new objects with the same content and must stay at 2.
             for (const RemoteObjectEntity& node : t)
                 out.append(RemoteObjectEntity(node.id(), node.name(), node.type(), node.url(), node.createdAt(),
                     node.status(), node.children()));
             return out;
         }, 2},
        {"a file put in before the others", [&](const RemoteObjectList& t) {
             RemoteObjectList out = t;
             out.prepend(synced("p"));
             return out;
         }, 3},
        {"everything removed", [](const RemoteObjectList&) { return RemoteObjectList(); }, 0},
    };

    RemoteObjectList current{
        remoteFolder("shoot", "Shoot", {remoteFile("b", "b.jpg", "https://x/b"), remoteFile("c", "c.jpg", QString())}),
        remoteFile("d", "d.jpg"), remoteFile("e", "e.jpg", "https://x/e"),
        remoteFolder("old", "Old", {remoteFile("b", "b.jpg", "https://x/b"), remoteFile("f", "f.jpg", "https://x/f")})};
    ps::SyncedLeafTally tally;
    tally.follow(current);
    EXPECT_EQ(tally.count(), 3);
    for (const Step& step : steps) {
        current = step.change(current);
        tally.follow(current);
        QSet<QString> fresh;
        gather(current, fresh);
        EXPECT_EQ(tally.count(), step.count) << step.what;
        EXPECT_EQ(tally.count(), fresh.size()) << step.what;
        // Equal sizes could hide a wrong id in place of a right one, so each fresh id is asked for
        // as well.
        for (const QString& id : fresh)
            EXPECT_TRUE(tally.contains(id)) << step.what << " " << id.toStdString();
    }
}

} // namespace
} // namespace kv::test
