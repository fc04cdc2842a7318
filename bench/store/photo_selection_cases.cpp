/*
 * Times two writers of the photo-selection datasource on documents holding a 10,000-node tree: a
 * merge of 30 uploaded photos and an insert of 1,000 raw ones. Each case stores its tree, takes
 * the median of a plain get and set as reference, then runs the writer repeatedly and reports wall
 * time, UI-thread CPU time and the longest stall. The batches find their target folders by
 * arithmetic on node numbers, so they depend on the exact order in which the tree builders count.
 */
#include "photo_selection_cases.h"

#include "core/cloud/firestore.h"
#include "core/cloud/value_fields.h"
#include "features/photo_selection/data/datasources/photo_selection_remote_datasource.h"

#include <QElapsedTimer>

#include <cstdio>
#include <stdexcept>

namespace kv::bench {
namespace {

using namespace kv::photo_selection;

constexpr int kNodes = 10'000;
// Folders of 24 folders of 24 photos: 601 nodes per top folder.
constexpr int kFanout = 24;

core::DateTime at(int n)
{
    return core::DateTime::fromMillisecondsSinceEpoch(1'700'000'000'000LL + n);
}

QString nodeId(int n)
{
    return QStringLiteral("node-%1").arg(n, 5, 10, QLatin1Char('0'));
}
QString photoName(int n)
{
    return QStringLiteral("IMG_%1.jpg").arg(n, 5, 10, QLatin1Char('0'));
}

// Numbers nodes in preorder: a folder takes its number before its children do. Both this loop and
// the one in tree() stop at kNodes, so the total is exactly 10,000: 16 full top folders use 9,616
// numbers and a seventeenth holds the remaining 384.
LocalObjectEntity rawNode(int& counter, int depth)
{
    const int n = counter++;
    const QString path = QStringLiteral("/Users/studio/Documents/kavisto/projects/bench/shoot/") + photoName(n);
    if (depth == 0)
        return LocalObjectEntity(
            nodeId(n), photoName(n), 24'000'000.0 + n, QStringLiteral(".jpg"), std::nullopt, path, at(n), at(n));
    LocalObjectList children;
    for (int i = 0; i < kFanout && counter < kNodes; ++i)
        children.append(rawNode(counter, depth - 1));
    return LocalObjectEntity(nodeId(n), QStringLiteral("Folder %1").arg(n), 0.0, LocalObjectModel::kFolderType,
        std::move(children), path, at(n), at(n));
}

// Must number its nodes just as rawNode does, since syncBatch computes folder ids from this order.
RemoteObjectEntity remoteNode(int& counter, int depth)
{
    const int n = counter++;
    if (depth == 0)
        return RemoteObjectEntity(nodeId(n), photoName(n), QStringLiteral(".jpg"),
            QStringLiteral("http://127.0.0.1:47615/v0/b/bench/o/projects%2Fbench%2F") + photoName(n)
                + QStringLiteral("?alt=media&token=0123456789abcdef"),
            at(n), RemoteObjectModel::kStatusUploaded, std::nullopt);
    RemoteObjectList children;
    for (int i = 0; i < kFanout && counter < kNodes; ++i)
        children.append(remoteNode(counter, depth - 1));
    return RemoteObjectEntity(nodeId(n), QStringLiteral("Folder %1").arg(n), LocalObjectModel::kFolderType,
        std::nullopt, at(n), RemoteObjectModel::kStatusUploaded, std::move(children));
}

template <class Make> ValueList tree(Make make)
{
    int counter = 0;
    ValueList roots;
    while (counter < kNodes)
        roots.emplace_back(make(counter, 2).toMap());
    return roots;
}

cloud::Fields document(const QString& field, ValueList nodes)
{
    return cloud::makeFields({{"id", "bench"}, {"pin", "123456"}, {"name", "Bench"}, {field, Value(std::move(nodes))}});
}

// 30 new photos, each inside the chain of the two folders above it, spread over the tree.
RemoteObjectList syncBatch(int run)
{
    RemoteObjectList batch;
    for (int i = 0; i < 30; ++i) {
        // Only the 16 complete top folders are used, because the last one lacks some of its
        // subfolders. A subfolder and its 24 photos take 25 numbers, so i = 17 gives top 601 and
        // folder 601 + 1 + 17 * 25 = 1027.
        const int top = (i % 16) * 601;
        const int folder = top + 1 + (i % kFanout) * 25;
        // Starts far above the tree's numbers and moves by 100 per run, so no photo repeats an
        // existing id: run 2 uses 100200 to 100229.
        const int n = 100'000 + run * 100 + i;
        RemoteObjectEntity photo(nodeId(n), photoName(n), QStringLiteral(".jpg"),
            QStringLiteral("http://u/") + nodeId(n), at(n), RemoteObjectModel::kStatusUploaded, std::nullopt);
        // The two folders repeat the id and name they have in the stored tree, so they describe
        // the path to the new photo and not new folders.
        RemoteObjectEntity inner(nodeId(folder), QStringLiteral("Folder %1").arg(folder), LocalObjectModel::kFolderType,
            std::nullopt, at(folder), RemoteObjectModel::kStatusUploaded, RemoteObjectList{photo});
        batch.append(
            RemoteObjectEntity(nodeId(top), QStringLiteral("Folder %1").arg(top), LocalObjectModel::kFolderType,
                std::nullopt, at(top), RemoteObjectModel::kStatusUploaded, RemoteObjectList{inner}));
    }
    return batch;
}

// 1,000 imported photos, as one import under one folder.
LocalObjectList importBatch()
{
    LocalObjectList items;
    for (int i = 0; i < 1000; ++i) {
        const int n = 200'000 + i;
        items.append(LocalObjectEntity(nodeId(n), photoName(n), 18'000'000.0, QStringLiteral(".jpg"), std::nullopt,
            QStringLiteral("/Users/studio/import/") + photoName(n), at(n), at(n)));
    }
    return items;
}

// Median of a plain get and set of the document, the figure a transaction is made of.
QCoro::Task<double> plainGetAndSet(cloud::DocumentReference ref, cloud::Fields fields)
{
    std::vector<double> times;
    for (int i = 0; i < 11; ++i) {
        QElapsedTimer t;
        t.start();
        co_await ref.get();
        co_await ref.set(fields);
        times.push_back(msSince(t));
    }
    co_return median(times);
}

// Wall time and UI-thread CPU time of each run.
struct Runs {
    std::vector<double> wall;
    std::vector<double> uiThread;
};

void report(const char* label, const Runs& runs, double reference, double stall)
{
    const double wall = median(runs.wall);
    std::printf("%s: median %.1f ms (%zu runs), plain get+set of the document %.1f ms, ratio %.2f; "
                "UI-thread time median %.1f ms (aim < 30 ms), longest UI stall %.1f ms\n",
        label, wall, runs.wall.size(), reference, wall / reference, median(runs.uiThread), stall);
}

QCoro::Task<void> mergeCase(StallMeter* stalls)
{
    const cloud::Fields base = document(QStringLiteral("remoteFiles"), tree(remoteNode));
    const cloud::DocumentReference ref
        = cloud::Firestore::instance().doc(QStringLiteral("photo_selection/bench-remote"));
    co_await ref.set(base);
    const double reference = co_await plainGetAndSet(ref, base);
    PhotoSelectionRemoteDatasource datasource;
    Runs runs;
    stalls->start();
    // The document is not restored between runs, so each merge works on what the earlier ones
    // left. Fresh ids from syncBatch keep every run a merge of new photos.
    for (int run = 0; run < 21; ++run) {
        const RemoteObjectList batch = syncBatch(run);
        QElapsedTimer t;
        t.start();
        // Covers all CPU time the UI thread spends until the coroutine resumes. Wall time well
        // above it means that thread was mostly waiting.
        const double cpu = threadCpuMs();
        const auto result = co_await datasource.createRemoteFiles(QStringLiteral("bench-remote"), batch);
        runs.uiThread.push_back(threadCpuMs() - cpu);
        runs.wall.push_back(msSince(t));
        if (result.isFailure())
            throw std::runtime_error(result.failure()->message().toStdString());
    }
    report("photo selection, merge of 30 uploaded nodes into a 10,000-node tree", runs, reference, stalls->stopMs());
}

QCoro::Task<void> insertCase(StallMeter* stalls)
{
    const cloud::Fields base = document(QStringLiteral("rawFiles"), tree(rawNode));
    const cloud::DocumentReference ref = cloud::Firestore::instance().doc(QStringLiteral("photo_selection/bench-raw"));
    co_await ref.set(base);
    const double reference = co_await plainGetAndSet(ref, base);
    const LocalObjectList items = importBatch();
    PhotoSelectionRemoteDatasource datasource;
    Runs runs;
    double stall = 0;
    for (int run = 0; run < 11; ++run) {
        // Each run inserts the same 1,000 ids, so the original tree is put back first. This
        // happens before the meter and the clock start and is therefore not measured.
        co_await ref.set(base);
        stalls->start();
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        const auto result
            = co_await datasource.createRawFileReferences(QStringLiteral("bench-raw"), items, nodeId(601));
        runs.uiThread.push_back(threadCpuMs() - cpu);
        runs.wall.push_back(msSince(t));
        // The meter restarts with each run, so the longest stall is carried along here; mergeCase
        // needs no such step because it measures all its runs in one go.
        stall = std::max(stall, stalls->stopMs());
        if (result.isFailure())
            throw std::runtime_error(result.failure()->message().toStdString());
    }
    report("photo selection, insert of 1,000 raw nodes into a 10,000-node tree", runs, reference, stall);
}

} // namespace

QCoro::Task<void> photoSelectionCases(StallMeter* stalls)
{
    co_await mergeCase(stalls);
    co_await insertCase(stalls);
}

} // namespace kv::bench
