// Import benchmark, through the photo-selection container, the real plug-ins and the store:
//   1. an import of 1,000 photo files (10 folders of 100, 512 KiB each) into a project, against
//      `cp -r` of the same folder on the same disk, with the longest UI-thread stall
//   2. 1,000 selection events on a project of 10,000 raw nodes, against the same events on an
//      empty project: the cost of a state does not grow with the tree
// Run: bench/import/run.sh
#include "bench_app.h"
#include "bench_measure.h"
#include "core/cloud/firestore.h"
#include "features/photo_selection/data/repositories/photo_selection_repo_impl.h"
#include "features/photo_selection/domain/services/app_functions.h"
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"

#include <QCoroProcess>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace kv;
using namespace kv::bench;
namespace ps = kv::photo_selection;

namespace {

// 10 folders of 100 files at 512 KiB make 1,000 files and 500 MiB. The report prints these totals
// as fixed text, so change them together.
constexpr int kFolders = 10;
constexpr int kFilesPerFolder = 100;
constexpr qint64 kFileBytes = 512 * 1024;

// All six use cases share one repository, and each call builds a new container, so no state passes
// from one case to the next.
std::shared_ptr<ps::PhotoSelectionBloc> makeBloc()
{
    auto repo = std::make_shared<ps::PhotoSelectionRepoImpl>(std::make_shared<ps::PhotoSelectionRemoteDatasource>());
    return std::make_shared<ps::PhotoSelectionBloc>(std::make_shared<ps::CreateRawFileReferencesUsecase>(repo),
        std::make_shared<ps::DeleteRawFileReferencesUsecase>(repo),
        std::make_shared<ps::GetPhotoSelectionProjectUsecase>(repo), std::make_shared<ps::UploadRawFileUsecase>(repo),
        std::make_shared<ps::CreateRemoteFilesUsecase>(repo), std::make_shared<ps::DeleteRemoteFilesUsecase>(repo));
}

// Runs the event loop until the container's state satisfies `done`.
template <class Done>
QCoro::Task<void> until(ps::PhotoSelectionBloc* bloc, Done done)
{
    // Polls every millisecond and lets the event loop run in between. There is no time limit, so
    // `done` must describe a state the container is sure to reach.
    while (!done(bloc->state()))
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
}

// Null while the state is any other alternative. The pointer leads into `state` and is valid only
// as long as that is.
const ps::PhotoSelectionData* dataOf(const ps::PhotoSelectionState& state)
{
    return std::get_if<ps::PhotoSelectionData>(&state);
}

// Waits for data of this very project, not just for any data. `projectId` is a reference and must
// outlive the task; awaiting the call in the same expression keeps even a temporary alive.
QCoro::Task<void> open(ps::PhotoSelectionBloc* bloc, const QString& projectId)
{
    bloc->add(ps::Started{projectId});
    co_await until(bloc, [&](const ps::PhotoSelectionState& s) {
        const auto* data = dataOf(s);
        return data && data->project.id() == projectId;
    });
}

QString makeShoot(const QString& root)
{
    const QString shoot = root + QStringLiteral("/shoot");
    // Left uninitialised because each file fills the whole buffer before writing it.
    QByteArray bytes(kFileBytes, Qt::Uninitialized);
    for (int folder = 0; folder < kFolders; ++folder) {
        const QString dir = shoot + QStringLiteral("/card%1").arg(folder);
        QDir().mkpath(dir);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            // Fresh random bytes for each file, so no two are alike and the content doesn't
            // compress. The fill works in 32-bit words: 524,288 bytes are 131,072 words, with no
            // remainder.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            QFile file(dir + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            // A short write counts as a failure, since the totals assume full files.
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                throw std::runtime_error("could not write the inputs");
        }
    }
    return shoot;
}

// Writes every dirty page out, so no measurement pays for the one before it.
QCoro::Task<void> flushDisk()
{
    QProcess sync;
    sync.start(QStringLiteral("sync"), {});
    co_await qCoro(sync).waitForFinished(-1);
}

// The flush comes before the clock starts; starting the cp process is part of the time. `to` must
// not exist yet, or cp would put the copy inside it as a subfolder.
QCoro::Task<double> copyWithCp(QString from, QString to)
{
    co_await flushDisk();
    QElapsedTimer t;
    t.start();
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-r"), from, to});
    co_await qCoro(cp).waitForFinished(-1);
    if (cp.exitCode() != 0)
        throw std::runtime_error("cp -r failed");
    co_return msSince(t);
}

QCoro::Task<void> importCase(StallMeter* stalls, QString workFolder)
{
    const QString shoot = makeShoot(workFolder);
    // Once, so both copies read the inputs from the page cache.
    co_await copyWithCp(shoot, workFolder + QStringLiteral("/warm-up"));

    auto bloc = makeBloc();
    // Opening the project and reading the folder tree are preparation and stay outside the timed
    // part.
    co_await open(bloc.get(), QStringLiteral("bench-import"));
    const ps::LocalObjectEntity node = co_await ps::AppFunctions::buildLocalObject(shoot);
    // The warm-up copy has just written 500 MiB, which must not still be going to disk during the
    // import.
    co_await flushDisk();

    stalls->start();
    QElapsedTimer t;
    t.start();
    bloc->add(ps::AddObjectsToRaw{{node}});
    // Not loading is not enough, as that can also hold before the import begins; the raw tree must
    // have children too. The project therefore has to start without raw files, or the wait could
    // end early.
    co_await until(bloc.get(), [](const ps::PhotoSelectionState& s) {
        const auto* data = dataOf(s);
        return data && !data->isLoading && data->rawData && data->rawData->children()
            && !data->rawData->children()->isEmpty();
    });
    const double importMs = msSince(t);
    const double stall = stalls->stopMs();
    bloc->close();

    // Divided by the import time for the ratio, so higher is better: cp at 900 ms against an
    // import at 1,000 ms gives 0.90. The aims are printed, not enforced.
    const double cpMs = co_await copyWithCp(shoot, workFolder + QStringLiteral("/cp-copy"));
    std::printf("import 1,000 photos (500 MiB): %.0f ms, cp -r %.0f ms, ratio %.2f (aim >= 0.8), "
                "longest UI stall %.1f ms (aim <= 50 ms)\n",
        importMs, cpMs, cpMs / importMs, stall);
}

// 100 folders with 99 files each, plus the folders themselves, make 10,000 nodes. The paths are
// only text; no such files are created.
ps::LocalObjectList bigTree()
{
    ps::LocalObjectList top;
    const core::DateTime now = core::DateTime::now();
    for (int folder = 0; folder < 100; ++folder) {
        ps::LocalObjectList files;
        for (int i = 0; i < 99; ++i) {
            const QString name = QStringLiteral("IMG_%1_%2.jpg").arg(folder).arg(i);
            files.append(ps::LocalObjectEntity(QStringLiteral("f%1-%2").arg(folder).arg(i), name, 2048.0,
                QStringLiteral(".jpg"), std::nullopt, QStringLiteral("/p/") + name, now, now));
        }
        // The ids d0 to d99 are the ones selectionRun selects, so the two must stay in step.
        top.append(ps::LocalObjectEntity(QStringLiteral("d%1").arg(folder), QStringLiteral("Folder %1").arg(folder), 0,
            QStringLiteral("folder"), std::move(files), QStringLiteral("/p/Folder %1").arg(folder), now, now));
    }
    return top;
}

// 1,000 selection events, half plain selections and half Shift-adds; the time until the last
// state reached the listeners.
QCoro::Task<double> selectionRun(const QString& projectId)
{
    auto bloc = makeBloc();
    co_await open(bloc.get(), projectId);
    // The target is 1,500 states: 500 plain selections with one each and 500 Shift-adds with two
    // each. Listening starts after the project is open, so states from opening it don't count.
    int delivered = 0;
    bloc->listen([&delivered](const ps::PhotoSelectionState&) { ++delivered; });
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 1000; ++i) {
        // The ids repeat every 100 events, so even folders get the plain selections and odd ones
        // the Shift-adds: event 101 adds d1 again. On the empty project the same ids are sent,
        // though this code stores no such nodes there.
        const QStringList ids{QStringLiteral("d%1").arg(i % 100)};
        if (i % 2 == 0)
            bloc->add(ps::SelectRawFiles{ids});
        else
            bloc->add(ps::AddToSelectedRawFiles{ids});
    }
    // Each plain selection publishes one state, each Shift-add two.
    co_await until(bloc.get(), [&delivered](const ps::PhotoSelectionState&) { return delivered >= 1500; });
    const double ms = msSince(t);
    bloc->close();
    co_return ms;
}

QCoro::Task<void> selectionCase()
{
    // The tree is written straight to the store as one document, so building it costs the timed
    // container nothing.
    ValueList raw;
    for (const auto& node : bigTree())
        raw.emplace_back(node.toMap());
    co_await cloud::Firestore::instance().doc(QStringLiteral("photo_selection/bench-big")).set(
        cloud::Fields{{QStringLiteral("id"), QStringLiteral("bench-big")}, {QStringLiteral("rawFiles"), Value(raw)}});
    // Same events on both projects, so a ratio near 1 means the size of the tree doesn't matter.
    const double big = co_await selectionRun(QStringLiteral("bench-big"));
    const double empty = co_await selectionRun(QStringLiteral("bench-empty"));
    std::printf("1,000 selection events on 10,000 raw nodes: %.1f ms (aim < 100 ms), on an empty project %.1f ms, "
                "ratio %.2f\n",
        big, empty, big / empty);
}

QCoro::Task<void> allCases()
{
    StallMeter stalls;
    // The shoot and both copies are written directly under the home directory, so import and cp
    // work on the same disk only if the project's storage lies there too.
    co_await importCase(&stalls, QDir::homePath());
    co_await selectionCase();
}

} // namespace

int main(int argc, char** argv)
{
    return runBenchmark(argc, argv, "bench_import", allCases);
}
