// Document store benchmark, through the application's client and the real plug-ins:
//   1. set then get of one document holding a photo-selection tree of 10,000 nodes (`--nodes
//      N[,N...]` for other sizes, with how the cost grows from the first size), and of one small
//      document (the round trips of sign-up and sign-in)
//   2. 1,000 small documents in one batch
//   3. an equality query over 10,000 documents
//   4. the photo-selection writers on a 10,000-node document: a merge of 30 uploaded nodes and
//      an insert of 1,000 raw nodes, each one transaction
//   5. the portfolio container listing 50 portfolios of 500 gallery items each, and updating
//      one of them, against a bare query and a bare write of the same documents
// Also reports the longest stall of the UI thread's event loop while each case runs.
// Run: build/bin/bench_store [--nodes N[,N...]] [--only tree]
#include "bench_app.h"
#include "bench_measure.h"
#include "core/cloud/firestore.h"
#include "core/cloud/value_fields.h"
#include "core/utils/ended_on_worker.h"
#include "core/utils/worker.h"
#include "kavisto/channels/standard_codec.h"
#include "photo_selection_cases.h"
#include "portfolio_cases.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace kv;
using namespace kv::cloud;
using namespace kv::bench;

namespace {

// Folders of files, each node with text, integer and real fields, like the photo-selection tree.
Value makeNode(int& counter, int nodes, int depth, int fanout)
{
    const int id = counter++;
    Fields node = makeFields({{"id", QStringLiteral("node-%1").arg(id)},
                              {"name", QStringLiteral("IMG_%1.CR3").arg(id, 5, 10, QLatin1Char('0'))},
                              {"type", depth == 0 ? "file" : "folder"},
                              {"path", QStringLiteral("/Users/studio/shoots/2024/wedding/raw/IMG_%1.CR3").arg(id)},
                              {"size", int64_t(24'000'000 + id)},
                              {"createdAt", int64_t(1'700'000'000'000LL + id)},
                              {"rating", 0.5 * (id % 10)},
                              {"status", "picked"}});
    ValueList children;
    if (depth > 0)
        for (int i = 0; i < fanout && counter < nodes; ++i)
            children.push_back(makeNode(counter, nodes, depth - 1, fanout));
    setField(node, QStringLiteral("children"), Value(std::move(children)));
    return Value(std::move(node));
}

Fields photoSelectionTree(int nodes)
{
    int counter = 0;
    ValueList roots;
    while (counter < nodes)
        roots.push_back(makeNode(counter, nodes, 2, 24)); // 1 + 24 + 576 nodes per root
    return makeFields({{"projectId", "bench"}, {"remoteFiles", Value(std::move(roots))}});
}

// The tree sizes to measure; `--nodes 10000,50000` sets them, the first one the base of the ratios.
std::vector<int> g_treeSizes{10'000};
// `--only tree` leaves out the other cases.
bool g_treeOnly = false;

QString countText(int count)
{
    return QLocale(QLocale::English).toString(count);
}

struct TreeRuns {
    explicit TreeRuns(int count)
        : nodes(count), tree(photoSelectionTree(count)),
          ref(Firestore::instance().doc(QStringLiteral("photo_selection/bench-%1").arg(count)))
    {
    }
    int nodes;
    Fields tree;
    DocumentReference ref;
    std::vector<double> writes, reads, releases, workerReleases;
    double stall = 0;
    // The first round, whose copies and trees take memory the process has not used yet.
    double firstWrite = 0, firstRead = 0, firstStall = 0;
    DocumentSnapshot last;
};

// One write and read of the tree; the longest UI stall while they run and the tree read is freed.
QCoro::Task<double> treeRound(TreeRuns* size, StallMeter* stalls, bool keepRead)
{
    stalls->start();
    QElapsedTimer t;
    t.start();
    co_await size->ref.set(size->tree);
    size->writes.push_back(msSince(t));
    t.restart();
    DocumentSnapshot read = co_await size->ref.get();
    size->reads.push_back(msSince(t));
    // The tree read goes now (the last one is compared after the runs): freeing it is the
    // caller's cost, not the read's.
    t.restart();
    if (keepRead)
        size->last = std::move(read);
    read = DocumentSnapshot();
    size->releases.push_back(msSince(t));
    // It ends on the large-value thread; the next round waits for that, so that no write or read
    // is measured with the last tree's frees running beside it.
    t.restart();
    co_await core::onWorkerIn(core::largeValueThread(), [] {});
    size->workerReleases.push_back(msSince(t));
    // A tick of the meter after the free, so a free that held the UI thread counts.
    co_await QCoro::sleepFor(std::chrono::milliseconds(3));
    co_return stalls->stopMs();
}

QCoro::Task<void> treeCase(StallMeter* stalls)
{
    std::vector<TreeRuns> sizes;
    for (const int nodes : g_treeSizes)
        sizes.emplace_back(nodes);
    for (TreeRuns& size : sizes) {
        size.firstStall = co_await treeRound(&size, stalls, false);
        size.firstWrite = size.writes.back();
        size.firstRead = size.reads.back();
        size.writes.clear();
        size.reads.clear();
        size.releases.clear();
        size.workerReleases.clear();
    }
    // The sizes take turns, so load on the machine weighs on each alike and their ratios hold.
    constexpr int kRuns = 21;
    for (int i = 0; i < kRuns; ++i) {
        for (TreeRuns& size : sizes)
            size.stall = std::max(size.stall, co_await treeRound(&size, stalls, i == kRuns - 1));
    }
    for (const TreeRuns& size : sizes) {
        if (size.last.data() != size.tree)
            throw std::runtime_error("tree read back differs");
    }
    for (const TreeRuns& size : sizes) {
        std::printf("store %s-node tree: write median %.1f ms, read median %.1f ms (%d runs, aim < 30 ms at 10,000), "
                    "ratio read/write %.2f (aim <= 1.2); freeing the tree read on the UI thread median %.1f ms, "
                    "on its worker %.1f ms; longest UI stall %.1f ms (aim < 50 ms); first round, in memory not used "
                    "before: write %.1f ms, read %.1f ms, UI stall %.1f ms; load average %.1f\n",
                    qPrintable(countText(size.nodes)), median(size.writes), median(size.reads), kRuns,
                    median(size.reads) / median(size.writes), median(size.releases), median(size.workerReleases),
                    size.stall, size.firstWrite, size.firstRead, size.firstStall, loadAverage());
    }
    for (size_t i = 1; i < sizes.size(); ++i) {
        const TreeRuns& base = sizes.front();
        const TreeRuns& size = sizes[i];
        std::printf("store tree, %s nodes against %s (x%.1f nodes): write ratio %.2f, read ratio %.2f "
                    "(aim <= 5.5 each for x5 nodes)\n",
                    qPrintable(countText(size.nodes)), qPrintable(countText(base.nodes)), double(size.nodes) / base.nodes,
                    median(size.writes) / median(base.writes), median(size.reads) / median(base.reads));
    }

    // The share of the channel codec in each call and reply; for messages this large it runs on a
    // worker thread, not the UI thread.
    for (const TreeRuns& size : sizes) {
        std::vector<double> encodes, decodes;
        const Value treeValue(size.tree);
        for (int i = 0; i < 21; ++i) {
            QElapsedTimer t;
            t.start();
            const QByteArray bytes = StandardCodec::instance().encode(treeValue);
            encodes.push_back(msSince(t));
            t.restart();
            const Value back = StandardCodec::instance().decode(bytes);
            decodes.push_back(msSince(t));
        }
        std::printf("channel codec, %s-node tree: encode median %.1f ms, decode median %.1f ms\n",
                    qPrintable(countText(size.nodes)), median(encodes), median(decodes));
    }
}

// The round trips that sign-up and sign-in make: small documents, where the channel's hops
// between threads and turns of the UI thread's loop are most of the time.
QCoro::Task<void> smallDocumentCase(StallMeter* stalls)
{
    const DocumentReference ref = Firestore::instance().doc(QStringLiteral("users/round-trip"));
    const Fields user = makeFields({{"email", "studio@example.com"}, {"name", "Studio"}, {"createdAt", int64_t(1)}});
    std::vector<double> writes, reads;
    stalls->start();
    for (int i = 0; i < 201; ++i) {
        QElapsedTimer t;
        t.start();
        co_await ref.set(user);
        writes.push_back(msSince(t) * 1000);
        t.restart();
        const DocumentSnapshot read = co_await ref.get();
        reads.push_back(msSince(t) * 1000);
        if (read.data() != user)
            throw std::runtime_error("small document read back differs");
    }
    std::printf("store small-document round trip: set median %.0f us, get median %.0f us (201 runs), "
                "longest UI stall %.1f ms\n",
                median(writes), median(reads), stalls->stopMs());
}

QCoro::Task<void> batchCase(StallMeter* stalls)
{
    std::vector<double> times;
    stalls->start();
    for (int run = 0; run < 5; ++run) {
        WriteBatch batch = Firestore::instance().batch();
        const CollectionReference c = Firestore::instance().collection(QStringLiteral("batch_%1").arg(run));
        for (int i = 0; i < 1000; ++i)
            batch.set(c.doc(QStringLiteral("doc%1").arg(i, 4, 10, QLatin1Char('0'))),
                      makeFields({{"name", QStringLiteral("Photo %1").arg(i)}, {"order", i}, {"ratio", 1.5}}));
        QElapsedTimer t;
        t.start();
        co_await batch.commit();
        times.push_back(msSince(t));
    }
    std::printf("store batch of 1,000 small documents: median %.1f ms (5 runs), longest UI stall %.1f ms\n",
                median(times), stalls->stopMs());
}

QCoro::Task<void> queryCase(StallMeter* stalls)
{
    const CollectionReference c = Firestore::instance().collection(QStringLiteral("query_bench"));
    for (int start = 0; start < 10'000; start += 1000) {
        WriteBatch batch = Firestore::instance().batch();
        for (int i = start; i < start + 1000; ++i)
            batch.set(c.doc(QStringLiteral("doc%1").arg(i, 5, 10, QLatin1Char('0'))),
                      makeFields({{"owner", QStringLiteral("user%1").arg(i % 100)}, {"order", i}}));
        co_await batch.commit();
    }
    std::vector<double> times;
    stalls->start();
    int matches = 0;
    for (int run = 0; run < 11; ++run) {
        QElapsedTimer t;
        t.start();
        const QuerySnapshot result = co_await c.where(QStringLiteral("owner"), QStringLiteral("user%1").arg(run)).get();
        times.push_back(msSince(t));
        matches = result.size();
    }
    std::printf("store equality query over 10,000 documents (%d matches): median %.1f ms (11 runs), "
                "longest UI stall %.1f ms\n",
                matches, median(times), stalls->stopMs());
}

QCoro::Task<void> allCases()
{
    StallMeter stalls;
    co_await treeCase(&stalls);
    if (g_treeOnly)
        co_return;
    co_await smallDocumentCase(&stalls);
    co_await batchCase(&stalls);
    co_await queryCase(&stalls);
    co_await photoSelectionCases(&stalls);
    co_await portfolioCases(&stalls);
}

// Reads `--nodes N[,N...]` and `--only tree`; false when the arguments are not understood.
bool readArguments(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (i + 1 == argc)
            return false;
        if (std::strcmp(argv[i], "--only") == 0 && std::strcmp(argv[i + 1], "tree") == 0) {
            g_treeOnly = true;
            ++i;
            continue;
        }
        if (std::strcmp(argv[i], "--nodes") != 0)
            return false;
        g_treeSizes.clear();
        for (const QString& part : QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','))) {
            bool ok = false;
            const int nodes = part.toInt(&ok);
            if (!ok || nodes < 1)
                return false;
            g_treeSizes.push_back(nodes);
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!readArguments(argc, argv)) {
        std::fprintf(stderr, "Usage: bench_store [--nodes N[,N...]] [--only tree]  (default 10000, every case)\n");
        return 2;
    }
    return runBenchmark(argc, argv, "bench_store", allCases);
}
