// Sync benchmark, through the photo-selection container, the real use cases, plug-ins and store,
// with the project's page open in a window as a studio watches it: the photos in the given folder
// are imported into a project, then a full "Sync All" compresses, uploads and records them with
// this machine's default settings. Before it, vipsthumbnail makes
// the same copies (at most 1080 px wide, quality 70) from the same files twice: in as many
// single-threaded worker processes as the sync's compression pool has workers, taking the files
// from one queue as the pool does, then in one such process per core. Prints one line per
// reference: photos per second of the sync and of the reference, the sync's peak RSS and longest
// UI-thread stall (10 ms heartbeat), with the stall of the same beat while the UI thread only waits
// for the references and the UI thread's most CPU time in its work between two beats, which the
// machine's load does not inflate (its waits for events left out: on a virtual machine the way out
// of one can hold the thread on its core for milliseconds), the most in all but the busiest
// thousandth of the beats, the busiest beat of each thousand (their median, which a longer run does
// not raise as it does the busiest alone) and the UI thread's CPU time in its work a photo. With
// --figures FILE it also writes those figures to FILE on one line: "photos photos/s peak-RSS-MB
// stall-ms most-UI-CPU-ms pool-reference-photos/s all-cores-photos/s UI-CPU-of-999-in-1000-beats-ms
// busiest-of-1000-beats-ms UI-CPU-a-photo-ms".
// Run: bench/sync/run.sh [--crops] [photos...]
#include "bench_app.h"
#include "bench_measure.h"
#include "bench_screen.h"
#include "vips_batch_reference.h"
#include "core/images/upload_compression.h"
#include "core/services/device_info.h"
#include "core/services/local_storage_service.h"
#include "features/photo_selection/data/repositories/photo_selection_repo_impl.h"
#include "features/photo_selection/domain/services/app_functions.h"
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"
#include "features/photo_selection/presentation/pages/photo_selection_page.h"
#include "features/photo_selection/presentation/bloc/sync/remote_tree_pruning.h"

#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace kv;
using namespace kv::bench;
namespace ps = kv::photo_selection;

namespace {

QString g_inputs;
QString g_figures;

std::shared_ptr<ps::PhotoSelectionBloc> makeBloc()
{
    auto repo = std::make_shared<ps::PhotoSelectionRepoImpl>(std::make_shared<ps::PhotoSelectionRemoteDatasource>());
    return std::make_shared<ps::PhotoSelectionBloc>(std::make_shared<ps::CreateRawFileReferencesUsecase>(repo),
        std::make_shared<ps::DeleteRawFileReferencesUsecase>(repo),
        std::make_shared<ps::GetPhotoSelectionProjectUsecase>(repo), std::make_shared<ps::UploadRawFileUsecase>(repo),
        std::make_shared<ps::CreateRemoteFilesUsecase>(repo), std::make_shared<ps::DeleteRemoteFilesUsecase>(repo));
}

const ps::PhotoSelectionData* dataOf(const ps::PhotoSelectionState& state)
{
    return std::get_if<ps::PhotoSelectionData>(&state);
}

// Sends the event and runs the event loop until an operation it started has ended.
QCoro::Task<void> runToEnd(ps::PhotoSelectionBloc* bloc, ps::PhotoSelectionEvent event)
{
    bool busy = false;
    bool done = false;
    bool failed = false;
    const auto listener = bloc->listen([&](const ps::PhotoSelectionState& state) {
        failed = failed || std::holds_alternative<ps::PhotoSelectionFailed>(state);
        const auto* data = dataOf(state);
        busy = busy || (data && data->isLoading);
        done = done || failed || (busy && data && !data->isLoading);
    });
    bloc->add(std::move(event));
    while (!done)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    bloc->removeListener(listener);
    if (failed)
        throw std::runtime_error("the container failed");
}

QCoro::Task<void> syncWithPageOpen(std::shared_ptr<ps::PhotoSelectionBloc> bloc, QString projectId)
{
    while (!dataOf(bloc->state()))
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));

    // The photos become the project's own copies, as an import makes them.
    co_await runToEnd(bloc.get(), ps::AddObjectsToRaw{{co_await ps::AppFunctions::buildLocalObject(g_inputs)}});
    const QString projectFolder = (co_await core::LocalStorageService::getLocalStorageRootPath(projectId)).value();
    QDir shoot(projectFolder + QFileInfo(g_inputs).fileName());
    QStringList copies;
    for (const QString& name : shoot.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        copies << shoot.filePath(name);
    if (copies.isEmpty())
        throw std::runtime_error("no photos were imported");

    const int pool = co_await core::DeviceInfo::getRecommendedCompressPool();
    const int cores = co_await core::DeviceInfo::getCpuCores();
    const ThumbnailStep uploadCopy{.width = core::images::kUploadCopyMaxWidth, .quality = core::images::kUploadCopyQuality};
    const auto oneQueue = [&copies](int workers) {
        return BatchShape{.workers = workers, .batchSize = int(copies.size()), .pauseMs = 0};
    };
    // The UI thread only waits meanwhile: its longest stall is this machine's noise floor.
    StallMeter stalls(10);
    stalls.start();
    const VipsReference samePool = co_await vipsBatchReference(oneQueue(pool), uploadCopy, copies);
    const VipsReference allCores = co_await vipsBatchReference(oneQueue(cores), uploadCopy, copies);
    const double idleStall = stalls.stopMs();

    stalls.start();
    QElapsedTimer t;
    t.start();
    co_await runToEnd(bloc.get(), ps::SyncAllFiles{});
    const double syncMs = msSince(t);
    const double stall = stalls.stopMs();
    const double busy = stalls.worstBusyMs();
    const double busyBody = stalls.busyShareMs(0.999);
    const double busyPerThousand = stalls.busiestPerWindowMs(1000);
    const double busyPerPhoto = stalls.busyTotalMs() / double(copies.size());

    const auto* data = dataOf(bloc->state());
    const qsizetype synced = data ? ps::remote_tree::uploadedFiles(data->project.remoteFiles()).size() : 0;
    if (synced != copies.size())
        throw std::runtime_error(QStringLiteral("%1 of %2 photos synced").arg(synced).arg(copies.size()).toStdString());
    const auto photos = static_cast<long long>(copies.size());
    const QString kind = QFileInfo(g_inputs).fileName();
    const double rate = double(photos) * 1000.0 / syncMs;
    const double samePoolRate = double(photos) * 1000.0 / samePool.ms;
    const double allCoresRate = double(photos) * 1000.0 / allCores.ms;
    const double peakRss = peakRssMb();
    std::printf("sync %lld photos (%s, %d compressions at a time): %.1f photos/s; reference %s: %.1f photos/s; ratio "
                "%.2f (aim >= 0.9); peak RSS %.0f MB (aim < 600), longest UI stall %.1f ms (aim <= 50; %.1f ms while "
                "idle during the references; at most %.1f ms of UI-thread CPU between two beats, %.1f ms in all "
                "but the busiest thousandth of them and %.1f ms in the busiest of each thousand; %.2f ms of UI-thread "
                "CPU a photo), load average %.1f\n",
        photos, qUtf8Printable(kind), pool, rate, qUtf8Printable(samePool.text), samePoolRate, rate / samePoolRate,
        peakRss, stall, idleStall, busy, busyBody, busyPerThousand, busyPerPhoto, loadAverage());
    std::printf("sync %lld photos (%s) beside the reference on every core: %.1f photos/s; reference %s: %.1f photos/s; "
                "ratio %.2f\n",
        photos, qUtf8Printable(kind), rate, qUtf8Printable(allCores.text), allCoresRate, rate / allCoresRate);
    std::fflush(stdout);
    if (!g_figures.isEmpty()) {
        QFile figures(g_figures);
        if (!figures.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || figures.write(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10\n")
                                 .arg(photos)
                                 .arg(rate)
                                 .arg(peakRss)
                                 .arg(stall)
                                 .arg(busy)
                                 .arg(samePoolRate)
                                 .arg(allCoresRate)
                                 .arg(busyBody)
                                 .arg(busyPerThousand)
                                 .arg(busyPerPhoto)
                                 .toUtf8())
                   < 0)
            throw std::runtime_error("cannot write " + g_figures.toStdString());
    }
}

QCoro::Task<void> syncCase()
{
    auto bloc = makeBloc();
    {
        const QString projectId = QStringLiteral("bench-sync");
        RootScope root;
        root.scope().provideValue(bloc);
        BenchWindow screen;
        screen.layout->addWidget(new ps::PhotoSelectionPage(
            home::ProjectEntity(projectId, projectId, QString(), core::DateTime::now(), core::DateTime::now()),
            &screen.window));
        screen.window.show(); // the page sends `started`
        co_await syncWithPageOpen(bloc, projectId);
    }
    bloc->close();
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.size() == 3 && arguments.first() == QLatin1String("--figures")) {
        arguments.removeFirst();
        g_figures = arguments.takeFirst();
    }
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: bench_sync [--figures FILE] <folder of photos>  (bench/sync/run.sh makes one)\n");
        return 2;
    }
    g_inputs = QDir(arguments.first()).absolutePath();
    return runBenchmark(argc, argv, "bench_sync", syncCase);
}
