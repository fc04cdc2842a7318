// Photo-selection grid benchmark, offscreen, through the real container, plug-ins and store: the
// photo-selection tab of a project whose raw root holds 10,000 photos (links to the desktop
// wallpapers, each under its own name, so every tile decodes its own thumbnail), beside the same
// tab on a project of 100 photos measured in the same run:
//   - first paint: from showing the tab (which sends `started`) to the end of the raw grid's first
//     frame with tiles (aim: under 300 ms);
//   - scrolling: the grid flung to its end, one screen further every frame, then the last
//     screen's thumbnails awaited: the longest UI-thread stall (aim: under 50 ms) and the UI
//     thread's CPU time meanwhile, resident memory before and at its peak (aim: flat), the
//     process's peak RSS;
//   - 1,000 selection events (half clicks, half Shift-clicks) with the tab showing.
// Run: bench/grid/run.sh [--files N] (the script passes the photos)
#include "bench_app.h"
#include "bench_measure.h"
#include "core/bloc/bloc_provider.h"
#include "core/cloud/firestore.h"
#include "core/widgets/local_thumbnail_cache.h"
#include "features/photo_selection/data/repositories/photo_selection_repo_impl.h"
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"
#include "features/photo_selection/presentation/pages/photo_selection_page.h"
#include "features/photo_selection/presentation/widgets/file_tile_grid.h"
#include "features/photo_selection/presentation/widgets/raw_files_section.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace kv;
using namespace kv::bench;
namespace ps = kv::photo_selection;

namespace {

constexpr int kReferenceFiles = 100;
constexpr int kSelections = 1000;

struct Figures {
    double firstPaintMs = 0;
    double scrollStallMs = 0;
    double scrollSeconds = 0;
    double scrollBusyMs = 0;
    double rssBeforeMb = 0;
    double rssPeakMb = 0;
    double selectionsMs = 0;
    int steps = 0;
};

std::shared_ptr<ps::PhotoSelectionBloc> makeBloc()
{
    auto repo = std::make_shared<ps::PhotoSelectionRepoImpl>(std::make_shared<ps::PhotoSelectionRemoteDatasource>());
    return std::make_shared<ps::PhotoSelectionBloc>(std::make_shared<ps::CreateRawFileReferencesUsecase>(repo),
        std::make_shared<ps::DeleteRawFileReferencesUsecase>(repo),
        std::make_shared<ps::GetPhotoSelectionProjectUsecase>(repo), std::make_shared<ps::UploadRawFileUsecase>(repo),
        std::make_shared<ps::CreateRemoteFilesUsecase>(repo), std::make_shared<ps::DeleteRemoteFilesUsecase>(repo));
}

// `count` photos, each a link of its own to one of the given files, in one folder.
QCoro::Task<void> storeProject(QString projectId, int count, QStringList photos)
{
    const QString folder = QDir::home().filePath(QStringLiteral("photos/") + projectId);
    QDir().mkpath(folder);
    const core::DateTime now = core::DateTime::now();
    ValueList raw;
    for (int i = 0; i < count; ++i) {
        const QString source = photos[i % photos.size()];
        const QString name = QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        const QString path = folder + QLatin1Char('/') + name;
        if (!QFileInfo::exists(path) && !QFile::link(source, path))
            throw std::runtime_error("could not link the photos");
        raw.emplace_back(ps::LocalObjectEntity(QStringLiteral("f%1").arg(i), name, double(QFileInfo(source).size()),
                                               QStringLiteral(".jpg"), std::nullopt, path, now, now)
                             .toMap());
    }
    co_await cloud::Firestore::instance().doc(QStringLiteral("photo_selection/") + projectId).set(cloud::Fields{
        {QStringLiteral("id"), projectId}, {QStringLiteral("name"), projectId}, {QStringLiteral("pin"), QStringLiteral("123456")},
        {QStringLiteral("rawFiles"), Value(std::move(raw))}});
}

// Notes the end of the grid's first frame that holds tiles.
class FirstFrame : public QObject {
public:
    FirstFrame(ps::FileTileGrid* grid) : m_grid(grid) { clock.start(); }
    QElapsedTimer clock;
    qint64 paintedAt = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || paintedAt >= 0 || m_grid->model()->rowCount() == 0)
            return false;
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        paintedAt = clock.nsecsElapsed();
        return true;
    }

private:
    ps::FileTileGrid* m_grid;
};

// Every thumbnail in view is drawn (or given up).
bool thumbnailsInView(ps::FileTileGrid* grid)
{
    const QModelIndex first = grid->indexAt(QPoint(1, 1));
    for (int row = first.isValid() ? first.row() : 0; row < grid->model()->rowCount(); ++row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        if (cell.top() > grid->viewport()->height())
            break;
        QImage image;
        if (core::LocalThumbnailCache::instance().thumbnail(grid->tileModel()->nodeAt(row).localFilePath(),
                                                            ps::FileTileDelegate::kThumbnailSize,
                                                            Qt::KeepAspectRatioByExpanding, &image)
            == core::LocalThumbnailCache::Status::Loading)
            return false;
    }
    return true;
}

QCoro::Task<Figures> measure(QString projectId, int files, QStringList photos)
{
    co_await storeProject(projectId, files, photos);
    auto bloc = makeBloc();
    QObject scopeHost;
    auto* scope = new core::ProviderScope(&scopeHost);
    scope->provideValue(bloc);
    core::ProviderScope::setRoot(scope);

    Figures figures;
    {
        QWidget window;
        window.resize(1280, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new ps::PhotoSelectionPage(
            home::ProjectEntity(projectId, projectId, QString(), core::DateTime::now(), core::DateTime::now()), &window);
        layout->addWidget(page);
        ps::FileTileGrid* grid = page->rawSection()->grid();
        FirstFrame frame(grid);
        grid->viewport()->installEventFilter(&frame);
        window.show(); // the page sends `started`
        if (!co_await waitUntil([&] { return frame.paintedAt >= 0; }, 60000))
            throw std::runtime_error("the grid was never painted");
        figures.firstPaintMs = double(frame.paintedAt) / 1e6;
        if (grid->model()->rowCount() != files)
            throw std::runtime_error("the grid does not show every photo");

        co_await waitUntil([&] { return thumbnailsInView(grid); }, 30000);
        figures.rssBeforeMb = residentMb();
        figures.rssPeakMb = figures.rssBeforeMb;
        StallMeter stalls;
        QElapsedTimer scrolling;
        scrolling.start();
        const double cpuBefore = threadCpuMs();
        stalls.start();
        // A fling: one screen further every frame, thumbnails arriving as they decode, then the
        // last screen's thumbnails.
        QScrollBar* bar = grid->verticalScrollBar();
        for (int value = 0;; value = std::min(bar->maximum(), value + grid->viewport()->height())) {
            bar->setValue(value);
            co_await QCoro::sleepFor(std::chrono::milliseconds(16));
            figures.rssPeakMb = std::max(figures.rssPeakMb, residentMb());
            ++figures.steps;
            if (value == bar->maximum())
                break;
        }
        if (!co_await waitUntil([&] {
                figures.rssPeakMb = std::max(figures.rssPeakMb, residentMb());
                return thumbnailsInView(grid);
            }, 60000))
            throw std::runtime_error("the last screen's thumbnails never came");
        figures.scrollStallMs = stalls.stopMs();
        figures.scrollBusyMs = threadCpuMs() - cpuBefore;
        figures.scrollSeconds = msSince(scrolling) / 1000;

        int delivered = 0;
        bloc->listen([&delivered](const ps::PhotoSelectionState&) { ++delivered; });
        QElapsedTimer selecting;
        selecting.start();
        for (int i = 0; i < kSelections; ++i) {
            const QStringList ids{QStringLiteral("f%1").arg(i % files)};
            if (i % 2 == 0)
                bloc->add(ps::SelectRawFiles{ids});
            else
                bloc->add(ps::AddToSelectedRawFiles{ids});
        }
        // Each plain selection publishes one state, each Shift-add two; the page draws each.
        if (!co_await waitUntil([&] { return delivered >= kSelections * 3 / 2; }, 120000))
            throw std::runtime_error("the selections were not all published");
        figures.selectionsMs = msSince(selecting);
    }
    core::ProviderScope::setRoot(nullptr);
    bloc->close();
    std::fprintf(stderr, "%d files measured\n", files);
    co_return figures;
}

int filesFromArguments(QStringList& arguments)
{
    int files = 10000;
    const qsizetype at = arguments.indexOf(QStringLiteral("--files"));
    if (at >= 0 && at + 1 < arguments.size()) {
        files = arguments[at + 1].toInt();
        arguments.remove(at, 2);
    }
    if (files < kReferenceFiles)
        throw std::runtime_error("--files must be at least 100");
    return files;
}

QCoro::Task<void> allCases()
{
    // Each case shows and closes a window of its own; closing the first must not end the run.
    QApplication::setQuitOnLastWindowClosed(false);
    QStringList photos = QCoreApplication::arguments().mid(1);
    const int files = filesFromArguments(photos);
    if (photos.isEmpty())
        throw std::runtime_error("no photos given (run bench/grid/run.sh)");

    const Figures small = co_await measure(QStringLiteral("bench-grid-small"), kReferenceFiles, photos);
    const Figures big = co_await measure(QStringLiteral("bench-grid-big"), files, photos);
    std::printf("grid first paint, %d files: %.1f ms (aim < 300), %d files: %.1f ms, ratio %.2f\n", files,
                big.firstPaintMs, kReferenceFiles, small.firstPaintMs, big.firstPaintMs / small.firstPaintMs);
    std::printf("grid flung to its end, %d files (%d screens, %.1f s): longest UI stall %.1f ms (aim <= 50), UI thread "
                "busy %.0f ms, RSS %.0f -> %.0f MB; %d files (%d screens, %.1f s): longest UI stall %.1f ms, UI thread "
                "busy %.0f ms, RSS %.0f -> %.0f MB; stall ratio %.2f\n",
                files, big.steps, big.scrollSeconds, big.scrollStallMs, big.scrollBusyMs, big.rssBeforeMb, big.rssPeakMb,
                kReferenceFiles, small.steps, small.scrollSeconds, small.scrollStallMs, small.scrollBusyMs,
                small.rssBeforeMb, small.rssPeakMb, big.scrollStallMs / small.scrollStallMs);
    std::printf("grid %d selection events with the tab showing, %d files: %.0f ms, %d files: %.0f ms, ratio %.2f\n",
                kSelections, files, big.selectionsMs, kReferenceFiles, small.selectionsMs,
                big.selectionsMs / small.selectionsMs);
    std::printf("grid %d files: first paint %.0f ms, peak RSS %.0f MB, RSS growth while scrolling %.1f MB, "
                "1000 selections %.0f ms\n",
                files, big.firstPaintMs, peakRssMb(), big.rssPeakMb - big.rssBeforeMb, big.selectionsMs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    return runBenchmark(argc, argv, "bench_grid", allCases);
}
