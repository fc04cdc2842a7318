// Hand-over benchmark, through the real containers and plug-ins:
//   1. 40 picked wallpapers handed to a new album, with batch size 5 and then 30: the whole run
//      (re-encoding, uploads, pages stored, the rests between batches) in files per second against
//      vipsthumbnail doing the same 2048 px copies in single-threaded worker processes fed the
//      same batches with the same rests; beside it the same copies without batches (one process
//      per worker over its whole share), the re-encoding alone, the peak RSS and the longest
//      UI-thread stall (10 ms heartbeat)
//   2. the distribution hand-over's filter over 10,000 picked paths in the project's folder
// Run: bench/handover/run.sh
#include "bench_app.h"
#include "bench_measure.h"
#include "vips_batch_reference.h"
#include "vips_reference.h"
#include "container/injection_container.h"
#include "core/di/service_locator.h"
#include "core/services/local_storage_service.h"
#include "core/services/performance_settings_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/worker.h"
#include "core/widgets/page_parts.h"
#include "features/digital_album/data/datasources/digital_album_remote_datasource.h"
#include "features/digital_album/domain/services/album_page_image.h"
#include "features/digital_album/presentation/bloc/album_hand_over_run.h"
#include "features/digital_album/presentation/bloc/digital_album_bloc.h"
#include "features/photo_selection/presentation/widgets/handover/picked_paths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QStringList>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <QCoroSignal>
#include <QCoroTimer>

#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace kv;
using namespace kv::bench;
using namespace kv::digital_album;
using namespace kv::photo_selection::handover;

namespace {

const QString kProject = QStringLiteral("bench-handover");
constexpr int kFilterPaths = 10000;

QCoro::Task<void> useBatchSize(int size)
{
    core::PerformanceSettings custom;
    custom.performanceMode = core::PerformanceMode::Custom;
    custom.batchSize = size;
    co_await core::PerformanceSettingsService::instance().saveSettings(custom);
    co_await core::PerformanceSettingsService::instance().savePerformanceMode(core::PerformanceMode::Custom);
}

// The re-encoding alone, a batch of `batchSize` workers at a time as the run does it.
QCoro::Task<double> reencodingMs(QStringList files, int batchSize)
{
    QTemporaryDir copies;
    QElapsedTimer wall;
    wall.start();
    for (qsizetype start = 0; start < files.size(); start += batchSize) {
        std::vector<QCoro::Task<bool>> batch;
        for (qsizetype i = start; i < std::min<qsizetype>(start + batchSize, files.size()); ++i)
            batch.push_back(core::onWorkerIn(albumPageWorkers(), &prepareAlbumPageImage, files[i],
                                             copies.filePath(QString::number(i) + ".jpg")));
        for (auto& task : batch)
            co_await std::move(task);
    }
    co_return msSince(wall);
}

QCoro::Task<void> albumCase(QStringList files, int batchSize)
{
    co_await useBatchSize(batchSize);
    const double encodeMs = co_await reencodingMs(files, batchSize);
    const double encodeRss = peakRssMb();
    const int workers = std::min(batchSize, albumPageWorkers()->maxThreadCount());
    const VipsReference batched = co_await vipsBatchReference(
        {.workers = workers, .batchSize = batchSize, .pauseMs = AlbumHandOverRun::kBatchPauseMs},
        {.width = kAlbumPageLongSide, .height = kAlbumPageLongSide, .quality = kAlbumPageQuality}, files);
    const VipsReference unbatched = co_await vipsReference(
        workers, {QStringLiteral("%1x%1>:%2").arg(kAlbumPageLongSide).arg(kAlbumPageQuality)}, files);

    auto& store = core::sl.get<digital_album::DigitalAlbumRemoteDatasource>();
    const auto created = co_await store.createAlbum(kProject, QStringLiteral("Batch %1").arg(batchSize), std::nullopt);
    if (created.isFailure())
        throw std::runtime_error(created.failure()->message().toStdString());
    auto bloc = std::make_shared<digital_album::DigitalAlbumBloc>(
        core::sl.getShared<digital_album::DigitalAlbumRepository>(),
        core::sl.getShared<digital_album::CreateDigitalAlbumUsecase>(),
        core::sl.getShared<digital_album::GetDigitalAlbumUsecase>(),
        core::sl.getShared<digital_album::AddPageToAlbumUsecase>(),
        core::sl.getShared<digital_album::GenerateDigitalAlbumUsecase>(),
        core::sl.getShared<digital_album::ShareDigitalAlbumUsecase>());
    // As in the dialog, the container holds the project's albums when the tap comes.
    bloc->add(digital_album::album_event::Started{kProject});
    while (!std::holds_alternative<digital_album::album_state::Loaded>(bloc->state()))
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    // The panel stands alone here; closing it must not end the program. As in the program, the
    // app's look is set and the window has been drawn before the run starts.
    QApplication::setQuitOnLastWindowClosed(false);
    core::AppTheme::applyDarkTheme(*qApp);
    QWidget panel;
    panel.resize(1200, 800);
    (new QVBoxLayout(&panel))->addWidget(core::styledLabel(QStringLiteral("Customer picked files"), 16, QFont::Medium,
                                                           core::AppColors::primaryText, &panel));
    panel.show();
    if (!co_await waitUntil([&panel] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }, 5000))
        throw std::runtime_error("the panel was never shown");
    panel.repaint();

    StallMeter stalls(10);
    stalls.start();
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = threadCpuMs();
    co_await qCoro(AlbumHandOverRun::start({.bloc = bloc, .album = created.value(), .projectId = kProject, .paths = files},
                                           &panel),
                   &AlbumHandOverRun::finished);
    const double runMs = msSince(wall);
    const double uiCpu = threadCpuMs() - cpuBefore;
    const double stallBusy = stalls.worstBusyMs();
    const double stall = stalls.stopMs();
    bloc->close();
    const auto stored = co_await store.getAlbum(created.value().id);
    const qsizetype pages = stored.isFailure() ? -1 : stored.value().pageList().size();
    // The reference works in the run's batches with its rests; the same copies made without
    // batches show what the batches cost.
    const double filesPerSecond = files.size() * 1000.0 / runMs;
    const double referencePerSecond = files.size() * 1000.0 / batched.ms;
    const double unbatchedPerSecond = files.size() * 1000.0 / unbatched.ms;
    std::printf("album hand-over of %lld wallpapers, batch size %d: whole run %.1f files/s (%.0f ms, %lld pages "
                "stored); reference %s: %.1f files/s; ratio %.2f; without batches (%s) %.1f files/s, ratio %.2f; "
                "re-encoding alone %.1f files/s (peak RSS %.0f MB); peak RSS %.0f MB, longest UI stall %.1f ms (10 ms "
                "beat; at most %.1f ms of it busy), UI-thread CPU %.0f ms, load average %.1f\n",
                static_cast<long long>(files.size()), batchSize, filesPerSecond, runMs, static_cast<long long>(pages),
                qUtf8Printable(batched.text), referencePerSecond, filesPerSecond / referencePerSecond,
                qUtf8Printable(unbatched.text), unbatchedPerSecond, filesPerSecond / unbatchedPerSecond,
                files.size() * 1000.0 / encodeMs, encodeRss, peakRssMb(), stall, stallBusy, uiCpu, loadAverage());
}

QCoro::Task<void> filterCase(QString folder)
{
    QStringList paths;
    QDir().mkpath(folder + QStringLiteral("picked"));
    for (int i = 0; i < kFilterPaths; ++i) {
        const QString path = folder + QStringLiteral("picked/%1.jpg").arg(i);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write " + path.toStdString());
        paths << path;
    }
    std::vector<double> runs;
    qsizetype kept = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer wall;
        wall.start();
        const FilteredPaths filtered = co_await core::onWorker(&filterDistributionPaths, paths, folder);
        runs.push_back(msSince(wall));
        kept = filtered.kept.size();
    }
    std::printf("distribution filter over %d picked paths: %.1f ms median of 5 (%lld kept), aim 200 ms, ratio %.2f\n",
                kFilterPaths, median(runs), static_cast<long long>(kept), median(runs) / 200.0);
}

// The project's own copies of the given files.
QCoro::Task<QStringList> pickedCopies(QStringList sources)
{
    const auto folder = co_await core::LocalStorageService::getLocalStorageRootPath(kProject);
    if (!folder)
        throw std::runtime_error("no project folder");
    QStringList files;
    for (int i = 0; i < sources.size(); ++i) {
        const QString copy = *folder + QStringLiteral("%1_%2").arg(i).arg(QFileInfo(sources[i]).fileName());
        if (!QFile::copy(sources[i], copy))
            throw std::runtime_error("cannot copy " + sources[i].toStdString());
        files << copy;
    }
    co_return files;
}

QCoro::Task<void> albumCases(int batchSize, QStringList sources)
{
    container::init();
    co_await albumCase(co_await pickedCopies(sources), batchSize);
}

QCoro::Task<void> filterCases()
{
    const auto folder = co_await core::LocalStorageService::getLocalStorageRootPath(kProject);
    if (!folder)
        throw std::runtime_error("no project folder");
    co_await filterCase(*folder);
}

} // namespace

// Each case runs in a process of its own, so that its peak RSS is its own.
int main(int argc, char** argv)
{
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (which == QLatin1String("filter"))
        return runBenchmark(argc, argv, "bench_handover", [] { return filterCases(); });
    if (which != QLatin1String("album") || argc < 4) {
        std::fprintf(stderr, "usage: bench_handover album <batch size> <jpeg>... | bench_handover filter\n");
        return 2;
    }
    const int batchSize = QString::fromLocal8Bit(argv[2]).toInt();
    QStringList files;
    for (int i = 3; i < argc; ++i)
        files << QString::fromLocal8Bit(argv[i]);
    return runBenchmark(argc, argv, "bench_handover",
                        [batchSize, files] { return albumCases(batchSize, files); });
}
