// The photo-selection document of a season's project through the real store: a tree of tens of
// thousands of nodes written as it grows and shrinks, and read back.
#include "cloud_fixture.h"
#include "stored_row.h"
#include "test_wait.h"

#include "core/utils/ended_on_worker.h"

#include <future>

using namespace kv;
using namespace kv::cloud;

namespace kv::test {
namespace {

using LargeDocuments = CloudTest;

// Folders of 24 folders of 24 photos, in the raw-node layout of the photo-selection document.
Value rawNode(int& counter, int nodes, int depth)
{
    const int n = counter++;
    const QString name = depth == 0 ? QStringLiteral("IMG_%1.jpg").arg(n, 5, 10, QLatin1Char('0'))
                                    : QStringLiteral("Folder %1").arg(n);
    Value children;
    if (depth > 0) {
        ValueList items;
        for (int i = 0; i < 24 && counter < nodes; ++i)
            items.push_back(rawNode(counter, nodes, depth - 1));
        children = Value(std::move(items));
    }
    return Value(makeFields({{"id", QStringLiteral("node-%1").arg(n)},
                             {"name", name},
                             {"size", depth == 0 ? 24'000'000.0 + n : 0.0},
                             {"type", depth == 0 ? "jpg" : "folder"},
                             {"children", children},
                             {"localFilePath", QStringLiteral("/home/studio/Kavisto/projects/season/") + name},
                             {"createdAt", int64_t(1'700'000'000'000LL + n)},
                             {"updatedAt", int64_t(1'700'000'000'000LL + 2 * n)}}));
}

Fields photoSelectionDocument(int nodes)
{
    int counter = 0;
    ValueList rawFiles;
    while (counter < nodes)
        rawFiles.push_back(rawNode(counter, nodes, 2));
    return makeFields({{"id", "season"}, {"pin", "123456"}, {"name", "Season"}, {"rawFiles", Value(std::move(rawFiles))}});
}

TEST_F(LargeDocuments, APhotoSelectionTreeOf50000NodesReadsBackEqualAsItGrowsAndShrinks)
{
    const DocumentReference ref = collection().doc(QStringLiteral("season"));
    // A sync batch more, a much smaller tree, and the large one again; written whole, or as a
    // sync writes its tree, that field alone merged over the others.
    for (const auto& [nodes, merge] : {std::pair{50'000, false}, {50'030, true}, {10'000, false}, {50'000, true}}) {
        const Fields document = photoSelectionDocument(nodes);
        if (merge)
            await(ref.set(makeFields({{"rawFiles", document.back().second}}), SetOptions{.merge = true}));
        else
            await(ref.set(document));
        const DocumentSnapshot read = await(ref.get());
        ASSERT_TRUE(read.exists());
        EXPECT_TRUE(read.data() == document) << nodes << " nodes read back differently";
    }
}

TEST_F(LargeDocuments, RewritingALargeDocumentKeepsTheDatabaseLogShort)
{
    // As a sync rewrites its project's tree after each batch: the log must be checkpointed into the
    // database as it passes its limit, not grow by every write.
    const DocumentReference ref = collection().doc(QStringLiteral("season"));
    constexpr int kWrites = 16;
    for (int i = 0; i < kWrites; ++i)
        await(ref.set(photoSelectionDocument(10'000 + 30 * i), SetOptions{.merge = i % 2 == 1}));
    const std::optional<StoredRow> row = readStoredRow(ref.path());
    ASSERT_TRUE(row.has_value());
    const StoredLog log = readStoredLog();
    ASSERT_GE(log.pages, 0);
    ASSERT_GT(log.pageSize, 0);
    const int pagesOfAWrite = int(row->data.dump().size() / size_t(log.pageSize));
    ASSERT_GT(pagesOfAWrite, 100);
    EXPECT_LT(log.pages, kWrites / 2 * pagesOfAWrite) << "the log holds most of the " << kWrites << " writes";
}

TEST_F(LargeDocuments, ALargeDocumentReadEndsOffTheUiThread)
{
    const DocumentReference ref = collection().doc(QStringLiteral("season"));
    await(ref.set(photoSelectionDocument(2'000)));
    DocumentSnapshot read = await(ref.get());
    // A text of the tree, shared with the snapshot's data as long as that lives.
    const QString name
        = fieldValue(read.data(), QStringLiteral("rawFiles")).toList().front()[QStringLiteral("name")].toString();
    EXPECT_FALSE(name.isDetached());

    // While the thread that frees large values is held, nothing it frees goes.
    std::promise<void> gate;
    core::endOnWorker([opened = gate.get_future().share()] { opened.wait(); });
    read = DocumentSnapshot();
    EXPECT_FALSE(name.isDetached()) << "the tree was freed on the UI thread";
    gate.set_value();
    EXPECT_TRUE(waitFor([&] { return name.isDetached(); }));
}

} // namespace
} // namespace kv::test
