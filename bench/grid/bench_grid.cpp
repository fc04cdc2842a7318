// Grid benchmark, offscreen, through the real containers, plug-ins and store.
// The photo-selection tab of a project whose raw root holds 10,000 photos (links to the desktop
// wallpapers, each under its own name, so every tile decodes its own thumbnail), beside the same
// tab on a project of 100 photos measured in the same run:
//   - first paint: from showing the tab (which sends `started`) to the end of the raw grid's first
//     frame with tiles, the median of three showings with a container of their own (aim: under
//     300 ms);
//   - the first screen of thumbnails: from that first paint to the end of the first frame with
//     every thumbnail in view drawn, each showing starting like a new session with no thumbnail
//     in memory: the first showing (aim: under 1 s) and the median of the later ones, which find
//     the desktop's shared thumbnail cache filled (aim: under 300 ms);
//   - scrolling: the grid flung to its end, one screen further every frame, then the last
//     screen's thumbnails awaited: the longest UI-thread stall (aim: under 50 ms) and the UI
//     thread's CPU time meanwhile, resident memory before and at its peak (aim: at most 1.25×
//     before), the process's peak RSS;
//   - the same fling with a mouse wheel at a user's pace (wheel events of 4 notches every 16 ms
//     to the viewport until the last tile), in a process of its own run with --wheel before the
//     cases of this one: after a fling here, it would reuse the memory that fling left behind;
//   - 1,000 selection events (half clicks, half Shift-clicks) with the tab showing.
// The distribution tab over 5,000 photo records (distribution_case.h), beside the same raw-panel
// case at 5,000 files.
// Run: bench/grid/run.sh [--files N] [--only photo-selection|distribution] (the script passes
// the photos; --wheel is the wheel fling's own process)
#include "bench_app.h"
#include "bench_measure.h"
#include "bench_screen.h"
#include "distribution_case.h"
#include "screen_measure.h"
#include "core/cloud/firestore.h"
#include "core/widgets/local_thumbnail_cache.h"
#include "features/photo_selection/data/repositories/photo_selection_repo_impl.h"
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"
#include "features/photo_selection/presentation/pages/photo_selection_page.h"
#include "features/photo_selection/presentation/widgets/file_tile_grid.h"
#include "features/photo_selection/presentation/widgets/raw_files_section.h"

#include <QApplication>
#include <QCoroProcess>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace kv;
using namespace kv::bench;
namespace ps = kv::photo_selection;

namespace {

constexpr int kReferenceFiles = 100;
constexpr int kSelections = 1000;
// Times the tab is shown afresh; the first paint is the median.
constexpr int kShowings = 3;
// Notches per wheel event of the wheel fling, one event every 16 ms: a user's quick wheel.
constexpr int kWheelNotches = 4;

// How the last showing flings the grid to its end: one screen further every frame by its bar
// (then the selection events follow), or with the wheel.
enum class Fling { Bar, Wheel };

struct Figures {
    double firstPaintMs = 0;
    double thumbnailsFirstMs = 0;
    double thumbnailsAgainMs = 0;
    ScrollFigures scroll;
    double selectionsMs = 0;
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

// Time to publish and draw kSelections selection events with the tab showing.
QCoro::Task<double> selectionsMs(std::shared_ptr<ps::PhotoSelectionBloc> bloc, int files)
{
    int delivered = 0;
    const auto listener = bloc->listen([&delivered](const ps::PhotoSelectionState&) { ++delivered; });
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
    const bool published = co_await waitUntil([&] { return delivered >= kSelections * 3 / 2; }, 120000);
    bloc->removeListener(listener);
    if (!published)
        throw std::runtime_error("the selections were not all published");
    co_return msSince(selecting);
}

QCoro::Task<Figures> measure(QString projectId, int files, QStringList photos, Fling fling)
{
    co_await storeProject(projectId, files, photos);
    if (!co_await waitUntilQuiet())
        std::fprintf(stderr, "the process did not come to rest before the %d-file case\n", files);
    Figures figures;
    std::vector<double> firstPaints;
    std::vector<double> thumbnailsAgain;
    // Each showing has a container and page of its own; the last one goes on to scroll and select.
    for (int showing = 1; showing <= kShowings; ++showing) {
        auto bloc = makeBloc();
        // Like a new session: only what the disk holds carries over.
        core::LocalThumbnailCache::instance().clear();
        {
            RootScope root;
            root.scope().provideValue(bloc);
            BenchWindow screen;
            auto* page = new ps::PhotoSelectionPage(
                home::ProjectEntity(projectId, projectId, QString(), core::DateTime::now(), core::DateTime::now()),
                &screen.window);
            screen.layout->addWidget(page);
            ps::FileTileGrid* grid = page->rawSection()->grid();
            FirstFrame thumbnailsDrawn([grid] { return grid->model()->rowCount() > 0 && thumbnailsInView(grid); });
            FirstFrame frame([grid] { return grid->model()->rowCount() > 0; });
            thumbnailsDrawn.watch(grid->viewport());
            frame.watch(grid->viewport());
            screen.window.show(); // the page sends `started`
            firstPaints.push_back(co_await frame.paintedMs());
            const double thumbnailsMs = co_await thumbnailsDrawn.paintedMs() - firstPaints.back();
            if (showing == 1)
                figures.thumbnailsFirstMs = thumbnailsMs;
            else
                thumbnailsAgain.push_back(thumbnailsMs);
            if (grid->model()->rowCount() != files)
                throw std::runtime_error("the grid does not show every photo");
            if (showing == kShowings) {
                // A fling, thumbnails arriving as they decode, then the last screen's thumbnails.
                const ScrollPlan plan = fling == Fling::Wheel ? ScrollPlan{.wheelNotches = kWheelNotches}
                                                              : ScrollPlan{.settleEachStep = false};
                figures.scroll = co_await scrollToEnd(grid, [grid] { return thumbnailsInView(grid); }, plan);
                if (fling == Fling::Bar)
                    figures.selectionsMs = co_await selectionsMs(bloc, files);
            }
        }
        bloc->close();
    }
    figures.firstPaintMs = median(firstPaints);
    figures.thumbnailsAgainMs = median(thumbnailsAgain);
    std::fprintf(stderr, "%d files measured\n", files);
    co_return figures;
}

// Takes "<name> <value>" out of the arguments; `fallback` when absent.
QString takeOption(QStringList& arguments, const QString& name, const QString& fallback)
{
    const qsizetype at = arguments.indexOf(name);
    if (at < 0 || at + 1 >= arguments.size())
        return fallback;
    const QString value = arguments[at + 1];
    arguments.remove(at, 2);
    return value;
}

// Takes the flag out of the arguments; whether it was there.
bool takeFlag(QStringList& arguments, const QString& name)
{
    return arguments.removeAll(name) > 0;
}

// The line of the wheel fling, from a process of its own.
QCoro::Task<QString> wheelFlingLine(int files, QStringList photos)
{
    QProcess wheel;
    wheel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wheel.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--wheel"), QStringLiteral("--files"), QString::number(files)} + photos);
    co_await qCoro(wheel).waitForFinished(-1);
    if (wheel.exitStatus() != QProcess::NormalExit || wheel.exitCode() != 0)
        throw std::runtime_error("the wheel fling's process failed");
    co_return QString::fromUtf8(wheel.readAllStandardOutput()).trimmed();
}

void printWheelFling(int files, const Figures& big, const Figures& small)
{
    const ScrollFigures& b = big.scroll;
    const ScrollFigures& s = small.scroll;
    std::printf("grid flung to its end with a mouse wheel (%d notches every 16 ms, a process of its own), %d files (%d "
                "events, %.1f s): longest UI stall %.1f ms (aim <= 50), UI thread busy %.0f ms, RSS %.0f -> %.0f MB, "
                "ratio %.2f (aim <= 1.25); %d files (%d events, %.1f s): longest UI stall %.1f ms, UI thread busy "
                "%.0f ms, RSS %.0f -> %.0f MB; stall ratio %.2f\n",
                kWheelNotches, files, b.steps, b.seconds, b.stallMs, b.busyMs, b.rssBeforeMb, b.rssPeakMb,
                b.rssPeakMb / b.rssBeforeMb, kReferenceFiles, s.steps, s.seconds, s.stallMs, s.busyMs, s.rssBeforeMb,
                s.rssPeakMb, b.stallMs / s.stallMs);
    std::fflush(stdout);
}

void printPhotoSelection(int files, const Figures& big, const Figures& small, const QString& wheelLine)
{
    const ScrollFigures& b = big.scroll;
    const ScrollFigures& s = small.scroll;
    std::printf("grid first paint, %d files: %.1f ms (aim < 300), %d files: %.1f ms, ratio %.2f\n", files,
                big.firstPaintMs, kReferenceFiles, small.firstPaintMs, big.firstPaintMs / small.firstPaintMs);
    std::printf("grid first screen of thumbnails after the first paint, %d files: first showing %.0f ms (aim < 1000), "
                "next sessions %.0f ms (aim < 300); %d files: %.0f ms, %.0f ms; ratio next/first %.2f\n",
                files, big.thumbnailsFirstMs, big.thumbnailsAgainMs, kReferenceFiles, small.thumbnailsFirstMs,
                small.thumbnailsAgainMs, big.thumbnailsAgainMs / big.thumbnailsFirstMs);
    std::printf("grid flung to its end, %d files (%d screens, %.1f s): longest UI stall %.1f ms (aim <= 50), UI thread "
                "busy %.0f ms, RSS %.0f -> %.0f MB, ratio %.2f (aim <= 1.25); %d files (%d screens, %.1f s): longest UI "
                "stall %.1f ms, UI thread busy %.0f ms, RSS %.0f -> %.0f MB; stall ratio %.2f\n",
                files, b.steps, b.seconds, b.stallMs, b.busyMs, b.rssBeforeMb, b.rssPeakMb, b.rssPeakMb / b.rssBeforeMb,
                kReferenceFiles, s.steps, s.seconds, s.stallMs, s.busyMs, s.rssBeforeMb, s.rssPeakMb,
                b.stallMs / s.stallMs);
    std::printf("%s\n", qUtf8Printable(wheelLine));
    std::printf("grid %d selection events with the tab showing, %d files: %.0f ms, %d files: %.0f ms, ratio %.2f\n",
                kSelections, files, big.selectionsMs, kReferenceFiles, small.selectionsMs,
                big.selectionsMs / small.selectionsMs);
    std::printf("grid %d files: first paint %.0f ms, peak RSS %.0f MB, RSS growth while scrolling %.1f MB, "
                "1000 selections %.0f ms\n",
                files, big.firstPaintMs, peakRssMb(), b.rssPeakMb - b.rssBeforeMb, big.selectionsMs);
    std::fflush(stdout);
}

void printDistribution(const Figures& raw, const DistributionFigures& d)
{
    const ScrollFigures& r = raw.scroll;
    const ScrollFigures& s = d.scroll;
    std::printf("distribution tab first paint, %d photos: %.1f ms from LoadDistribution (aim < 300; %.1f ms of it after "
                "the loaded state; the page's construction before it %.1f ms); raw panel, %d files: %.1f ms from "
                "showing the tab; ratio %.2f (aim <= 1.5)\n",
                kDistributionPhotos, d.firstPaintMs, d.afterLoadedMs, d.pageBuildMs, kDistributionPhotos,
                raw.firstPaintMs, d.firstPaintMs / raw.firstPaintMs);
    std::printf("distribution grid scrolled to its end, %d photos (%d screens, %.1f s): RSS %.1f -> %.1f MB, ratio "
                "%.2f (aim: flat), longest UI stall %.1f ms, UI thread busy %.0f ms; raw panel flung to its end, %d "
                "files: RSS %.1f -> %.1f MB, ratio %.2f, longest UI stall %.1f ms\n",
                kDistributionPhotos, s.steps, s.seconds, s.rssBeforeMb, s.rssPeakMb, s.rssPeakMb / s.rssBeforeMb,
                s.stallMs, s.busyMs, kDistributionPhotos, r.rssBeforeMb, r.rssPeakMb, r.rssPeakMb / r.rssBeforeMb,
                r.stallMs);
    std::printf("distribution upload of %d wallpapers with the tab showing: %.1f s, %d stored, %d states, longest UI "
                "stall beyond the 10 ms beat %.1f ms (aim <= 50)\n",
                kDistributionUploads, d.uploadSeconds, d.uploadsStored, d.uploadStates, d.uploadStallMs);
    std::fflush(stdout);
}

QCoro::Task<void> allCases()
{
    // Each case shows and closes a window of its own; closing the first must not end the run.
    QApplication::setQuitOnLastWindowClosed(false);
    QStringList photos = QCoreApplication::arguments().mid(1);
    const int files = takeOption(photos, QStringLiteral("--files"), QStringLiteral("10000")).toInt();
    const QString only = takeOption(photos, QStringLiteral("--only"), QString());
    const bool wheelOnly = takeFlag(photos, QStringLiteral("--wheel"));
    if (files < kReferenceFiles)
        throw std::runtime_error("--files must be at least 100");
    if (!only.isEmpty() && only != QLatin1String("photo-selection") && only != QLatin1String("distribution"))
        throw std::runtime_error("--only takes photo-selection or distribution");
    if (photos.isEmpty())
        throw std::runtime_error("no photos given (run bench/grid/run.sh)");

    // The small case comes first in every run: it also takes the process's one-time costs (the
    // first window, fonts, styles) out of the cases measured after it.
    if (wheelOnly) {
        const Figures small = co_await measure(QStringLiteral("bench-grid-small"), kReferenceFiles, photos, Fling::Wheel);
        const Figures big = co_await measure(QStringLiteral("bench-grid-big"), files, photos, Fling::Wheel);
        printWheelFling(files, big, small);
        co_return;
    }
    const QString wheelLine
        = only != QLatin1String("distribution") ? co_await wheelFlingLine(files, photos) : QString();
    const Figures small = co_await measure(QStringLiteral("bench-grid-small"), kReferenceFiles, photos, Fling::Bar);
    if (only != QLatin1String("distribution")) {
        const Figures big = co_await measure(QStringLiteral("bench-grid-big"), files, photos, Fling::Bar);
        printPhotoSelection(files, big, small, wheelLine);
    }
    if (only != QLatin1String("photo-selection")) {
        const Figures raw = co_await measure(QStringLiteral("bench-grid-raw"), kDistributionPhotos, photos, Fling::Bar);
        const DistributionFigures distribution = co_await measureDistribution(photos);
        printDistribution(raw, distribution);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return runBenchmark(argc, argv, "bench_grid", allCases);
}
