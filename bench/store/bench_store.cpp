// Document store benchmark, through the application's client and the real plug-ins:
//   1. set then get of one document holding a 10,000-node photo-selection tree, and of one small
//      document (the round trips of sign-up and sign-in)
//   2. 1,000 small documents in one batch
//   3. an equality query over 10,000 documents
//   4. the photo-selection writers on a 10,000-node document: a merge of 30 uploaded nodes and
//      an insert of 1,000 raw nodes, each one transaction
//   5. the portfolio container listing 50 portfolios of 500 gallery items each, and updating
//      one of them, against a bare query and a bare write of the same documents
// Also reports the longest stall of the UI thread's event loop while each case runs.
// Run: build/bin/bench_store
#include "bench_app.h"
#include "bench_measure.h"
#include "core/cloud/firestore.h"
#include "core/cloud/value_fields.h"
#include "kavisto/channels/standard_codec.h"
#include "photo_selection_cases.h"
#include "portfolio_cases.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kv;
using namespace kv::cloud;
using namespace kv::bench;

namespace {

// Folders of files, each node with text, integer and real fields, like the photo-selection tree.
Value makeNode(int& counter, int depth, int fanout)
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
        for (int i = 0; i < fanout && counter < 10'000; ++i)
            children.push_back(makeNode(counter, depth - 1, fanout));
    setField(node, QStringLiteral("children"), Value(std::move(children)));
    return Value(std::move(node));
}

Fields photoSelectionTree()
{
    int counter = 0;
    ValueList roots;
    while (counter < 10'000)
        roots.push_back(makeNode(counter, 2, 24)); // 1 + 24 + 576 nodes per root
    return makeFields({{"projectId", "bench"}, {"remoteFiles", Value(std::move(roots))}});
}

QCoro::Task<void> treeCase(StallMeter* stalls)
{
    const Fields tree = photoSelectionTree();
    const DocumentReference ref = Firestore::instance().doc(QStringLiteral("photo_selection/bench"));
    std::vector<double> writes, reads, releases;
    DocumentSnapshot last;
    stalls->start();
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer t;
        t.start();
        co_await ref.set(tree);
        writes.push_back(msSince(t));
        t.restart();
        DocumentSnapshot read = co_await ref.get();
        reads.push_back(msSince(t));
        // The tree of the read before goes now: freeing it is the caller's cost, not the read's.
        t.restart();
        last = std::move(read);
        releases.push_back(msSince(t));
    }
    const double stall = stalls->stopMs();
    if (last.data() != tree)
        throw std::runtime_error("tree read back differs");
    std::printf("store 10k-node tree: write median %.1f ms, read median %.1f ms (21 runs, aim < 30 ms), "
                "ratio read/write %.2f (aim <= 1.2); freeing the tree read before on the UI thread median %.1f ms; "
                "longest UI stall %.1f ms, load average %.1f\n",
                median(writes), median(reads), median(reads) / median(writes), median(releases), stall, loadAverage());

    // The share of the channel codec in each call and reply; for messages this large it runs on a
    // worker thread, not the UI thread.
    std::vector<double> encodes, decodes;
    const Value treeValue(tree);
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer t;
        t.start();
        const QByteArray bytes = StandardCodec::instance().encode(treeValue);
        encodes.push_back(msSince(t));
        t.restart();
        const Value back = StandardCodec::instance().decode(bytes);
        decodes.push_back(msSince(t));
    }
    std::printf("channel codec, same tree: encode median %.1f ms, decode median %.1f ms\n",
                median(encodes), median(decodes));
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
    co_await smallDocumentCase(&stalls);
    co_await batchCase(&stalls);
    co_await queryCase(&stalls);
    co_await photoSelectionCases(&stalls);
    co_await portfolioCases(&stalls);
}

} // namespace

int main(int argc, char** argv)
{
    return runBenchmark(argc, argv, "bench_store", allCases);
}
