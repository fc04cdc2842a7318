// Distribution grid benchmark, offscreen, through the real plug-ins and store:
//   - first paint: a distribution of 5,000 photo records whose 300 px thumbnails the store's
//     download server serves; from LoadDistribution to the end of the grid's first painted frame
//     (aim: under 300 ms), beside the photo-selection raw-files grid given 5,000 files, from its
//     nodes to its first frame (aim: at most 1.5 times that);
//   - the grid scrolled to its end, each step waiting for the thumbnails in view: resident memory
//     before and at its peak (aim: flat) and the longest UI-thread stall;
//   - an upload run of 20 wallpapers with the tab showing: the longest UI-thread stall on a 10 ms
//     beat while the container publishes its states (aim: none over 50 ms).
// Run: bench/distribution_grid/run.sh  (passes the wallpaper JPEGs)
#include "bench_app.h"
#include "bench_measure.h"
#include "core/bloc/bloc_provider.h"
#include "core/cloud/firestore.h"
#include "core/cloud/storage.h"
#include "core/models/collection_names.h"
#include "core/widgets/network_image_cache.h"
#include "features/distribution/data/datasources/distribution_remote_datasource.h"
#include "features/distribution/data/models/distribution_model.h"
#include "features/distribution/data/repositories/distribution_repository_impl.h"
#include "features/distribution/domain/entities/distribution_ids.h"
#include "features/distribution/presentation/bloc/distribution_bloc.h"
#include "features/distribution/presentation/pages/distribution_editor_page.h"
#include "features/distribution/presentation/widgets/photo_grid_view.h"
#include "features/distribution/presentation/widgets/photo_grid_widget.h"
#include "features/photo_selection/presentation/widgets/file_tile_grid.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <qcorotimer.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace kv;
using namespace kv::bench;

namespace {

constexpr int kPhotos = 5000;
constexpr int kUploads = 20;
constexpr int kConcurrentStores = 50;

// Filled by main before the run starts. allCases insists on at least kUploads entries before
// anything reads it, so the modulo in rawPanelFirstPaint never divides by zero.
QStringList g_wallpapers;

// Takes the number after the VmRSS label, which the kernel gives in kB: "VmRSS:  204800 kB" is cut
// to "204800" and returned as 200.0. Returns 0 when the file can't be opened or has no such line.
double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Polls every 10 ms. The condition is tested before the clock, so one that already holds returns
// true without suspending, and one that never holds turns the call into a plain pause of about
// limitMs.
QCoro::Task<bool> waitUntil(std::function<bool()> condition, int limitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > limitMs)
            co_return false;
        // Suspending here hands the thread back to the event loop; a blocking sleep would hold up
        // the very paints and downloads the conditions wait for.
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    }
    co_return true;
}

QByteArray thumbnailJpeg()
{
    QImage image(300, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 300, 200);
    gradient.setColorAt(0, QColor(0x1A, 0xBC, 0x9C));
    gradient.setColorAt(1, QColor(0x2C, 0x3E, 0x50));
    painter.fillRect(image.rect(), gradient);
    // Painting must be finished before the image is read for encoding below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// The parameters are taken by value because the coroutine outlives the caller's temporaries: the
// path and bytes have to stay valid across both awaits.
QCoro::Task<QString> storeThumbnail(QString path, QByteArray bytes)
{
    const cloud::StorageReference ref = cloud::Storage::instance().ref(path);
    co_await ref.putData(bytes, cloud::SettableMetadata{.contentType = QStringLiteral("image/jpeg")}).result();
    co_return co_await ref.getDownloadURL();
}

// A stored distribution of kPhotos records, each with a thumbnail of its own in the store.
QCoro::Task<distribution::DistributionModel> storeDistribution()
{
    distribution::DistributionModel d;
    d.id = distribution::newDistributionId();
    d.projectId = QStringLiteral("bench-grid-project");
    d.userId = QStringLiteral("current_user");
    d.name = QStringLiteral("Distribution");
    d.createdAt = core::DateTime::now();
    d.updatedAt = core::DateTime::now();
    const QByteArray bytes = thumbnailJpeg();
    QList<distribution::DistributionPhoto> photos;
    // Works in rounds of 50: start runs 0, 50, up to 4950. QCoro tasks begin when they are called,
    // so filling the vector starts a whole round, and the loop after it finishes that round before
    // the next one starts.
    for (int start = 0; start < kPhotos; start += kConcurrentStores) {
        std::vector<QCoro::Task<QString>> stores;
        for (int i = start; i < std::min(kPhotos, start + kConcurrentStores); ++i)
            stores.push_back(storeThumbnail(
                QStringLiteral("projects/%1/distribution/thumbnails/p%2_thumb.jpg").arg(d.projectId).arg(i), bytes));
        // Awaits in index order whatever order the stores end in, so each URL lands on its own
        // record: start 100 and k 3 give photo_103 and IMG_00103.jpg.
        for (size_t k = 0; k < stores.size(); ++k) {
            distribution::DistributionPhoto photo;
            photo.id = QStringLiteral("photo_%1").arg(start + int(k));
            photo.name = QStringLiteral("IMG_%1.jpg").arg(start + int(k), 5, 10, QLatin1Char('0'));
            photo.thumbnailUrl = co_await std::move(stores[k]);
            // The full-size URL points at the thumbnail as well, since no larger image is stored
            // for these records.
            photo.url = photo.thumbnailUrl;
            photo.size = 2'400'000 + start + int(k);
            photo.mimeType = QStringLiteral("image/jpeg");
            photo.uploadedAt = core::DateTime::now();
            photos << photo;
        }
    }
    d.photos = distribution::makePhotos(photos);
    // Awaited before returning, so the record is written by the time the page asks for it.
    co_await cloud::Firestore::instance().collection(core::collections::distributions).doc(d.id).set(d.toMap());
    co_return d;
}

// Notes the end of a widget's first painted frame once `armed` holds.
class FirstFrame : public QObject {
public:
    // The clock starts here only as a default; both users restart it right before the step they
    // measure.
    FirstFrame(std::function<bool()> armed) : m_armed(std::move(armed)) { clock.start(); }
    QElapsedTimer clock;
    // Nanoseconds on `clock`; -1 means no frame has been noted yet, and callers poll for a value
    // of 0 or more.
    qint64 paintedAt = -1;

protected:
    // Delivers the paint event itself so that the clock can be read after the widget has finished
    // drawing, not before. Returning true then stops Qt from delivering the same event a second
    // time.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Paints that come before the condition holds, such as those of an empty grid, go through
        // normally and are not counted.
        if (event->type() != QEvent::Paint || paintedAt >= 0 || !m_armed())
            return false;
        // Must come before sendEvent: paintedAt is still -1 there, so the filter would otherwise
        // catch its own event and recurse without end.
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        paintedAt = clock.nsecsElapsed();
        return true;
    }

private:
    std::function<bool()> m_armed;
};

// Every tile in view has its thumbnail drawn (or given up).
bool thumbnailsInView(distribution::PhotoGridView* grid)
{
    const QModelIndex first = grid->indexAt(QPoint(grid->padding() + 1, grid->padding() + 1));
    const qreal ratio = grid->devicePixelRatioF();
    // Starts at the tile in the top left corner, or at row 0 if there is none, and stops at the
    // first tile below the viewport, so a check costs about one screen of lookups and not 5,000.
    for (int row = first.isValid() ? first.row() : 0; row < grid->model()->rowCount(); ++row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        if (cell.top() > grid->viewport()->height())
            break;
        QImage image;
        // Just the status matters here and the image is dropped. Anything but Loading counts as
        // settled, so a thumbnail that failed can't hold up the wait.
        if (core::NetworkImageCache::instance().image(grid->photoModel()->photoAt(row).thumbnailUrl,
                                                      grid->tileSize() * ratio, &image)
            == core::NetworkImageCache::Status::Loading)
            return false;
    }
    return true;
}

// Builds the nodes and shows an empty window before the clock restarts, so the figure covers
// setNodes and the first frame with rows, in milliseconds.
QCoro::Task<double> rawPanelFirstPaint()
{
    photo_selection::LocalObjectList nodes;
    // The wallpapers are reused in turn: with 20 of them, node 23 points at wallpaper 3.
    for (int i = 0; i < kPhotos; ++i)
        nodes << photo_selection::LocalObjectEntity(QStringLiteral("raw_%1").arg(i),
                                                    QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0')),
                                                    2'400'000, QStringLiteral(".jpg"), std::nullopt,
                                                    g_wallpapers[i % g_wallpapers.size()], core::DateTime::now(),
                                                    core::DateTime::now());
    QWidget window;
    window.resize(1280, 800);
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new photo_selection::FileTileGrid(photo_selection::FileTileDelegate::Kind::Raw, &window);
    layout->addWidget(grid);
    window.show();
    // The condition never holds, so this is a 100 ms pause that lets the window's own first show
    // fall outside the measurement.
    co_await waitUntil([] { return false; }, 100);
    FirstFrame frame([grid] { return grid->model()->rowCount() > 0; });
    grid->viewport()->installEventFilter(&frame);
    frame.clock.restart();
    grid->setNodes(nodes, {});
    if (!co_await waitUntil([&] { return frame.paintedAt >= 0; }, 60000))
        throw std::runtime_error("the raw-files grid was never painted");
    co_return double(frame.paintedAt) / 1e6;
}

QCoro::Task<void> allCases()
{
    // Also guarantees that the upload run below gets its full 20 files.
    if (g_wallpapers.size() < kUploads)
        throw std::runtime_error("give at least 20 JPEG files");
    // The reference's window closes before the distribution's opens.
    QApplication::setQuitOnLastWindowClosed(false);
    const double rawMs = co_await rawPanelFirstPaint();

    const distribution::DistributionModel stored = co_await storeDistribution();
    auto repository = std::make_shared<distribution::DistributionRepositoryImpl>(
        std::make_shared<distribution::DistributionRemoteDatasource>());
    auto bloc = std::make_shared<distribution::DistributionBloc>(repository);
    QObject scopeHost;
    auto* scope = new core::ProviderScope(&scopeHost);
    scope->provideValue(bloc);
    core::ProviderScope::setRoot(scope);

    QWidget window;
    window.resize(1280, 800);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.show();
    co_await waitUntil([] { return false; }, 100);
    // Stays null until the page exists. The filter's condition captures it by reference and tests
    // for null, which lets the clock and the listener be ready before the page is made.
    distribution::PhotoGridView* grid = nullptr;
    FirstFrame frame([&grid] { return grid && grid->model()->rowCount() > 0; });
    qint64 loadedAt = -1;
    bloc->listen([&frame, &loadedAt](const distribution::DistributionState& s) {
        // Only the first loaded state is timed; later ones leave the mark alone. It uses the
        // frame's clock, so it can be subtracted from paintedAt.
        if (loadedAt < 0 && std::holds_alternative<distribution::distribution_state::DistributionLoaded>(s))
            loadedAt = frame.clock.nsecsElapsed();
    });
    // The page sends LoadDistribution as it is made.
    frame.clock.restart();
    auto* page = new distribution::DistributionEditorPage(stored.projectId, &window);
    grid = page->photoGrid()->view();
    // Nothing is awaited between making the page and this line, so this coroutine does not yield
    // to the event loop before the filter is in place.
    grid->viewport()->installEventFilter(&frame);
    layout->addWidget(page);
    if (!co_await waitUntil([&] { return frame.paintedAt >= 0; }, 60000))
        throw std::runtime_error("the distribution grid was never painted");
    const double firstPaintMs = double(frame.paintedAt) / 1e6;
    // A grid filled only in part would make the first paint look faster than it is.
    if (grid->model()->rowCount() != kPhotos)
        throw std::runtime_error("the grid does not show every photo");
    // The share spent from state to pixels: loaded at 120 ms and painted at 180 ms gives 60 ms.
    const double afterLoadedMs = double(frame.paintedAt - loadedAt) / 1e6;
    std::printf("distribution grid first paint, %d photos: %.1f ms (aim < 300; %.1f ms of it after the loaded state); "
                "raw-files grid, %d files: %.1f ms; ratio %.2f (aim <= 1.5)\n",
                kPhotos, firstPaintMs, afterLoadedMs, kPhotos, rawMs, firstPaintMs / rawMs);
    std::fflush(stdout);

    // Lets the first screen's thumbnails settle so that they belong to the memory baseline and not
    // to the growth.
    co_await waitUntil([&] { return thumbnailsInView(grid); }, 20000);
    const double before = residentMb();
    double peak = before;
    StallMeter scrollStalls;
    QElapsedTimer scrolling;
    scrolling.start();
    scrollStalls.start();
    QScrollBar* bar = grid->verticalScrollBar();
    int steps = 0;
    // Moves one viewport height at a time, clamped to the end, and leaves only after the end
    // itself was visited. With a maximum of 2000 and a height of 800 the stops are 0, 800, 1600
    // and 2000, so steps is 4; a bar that can't scroll gives 1.
    for (int value = 0;; value = std::min(bar->maximum(), value + grid->viewport()->height())) {
        bar->setValue(value);
        ++steps;
        co_await waitUntil([&] { return thumbnailsInView(grid); }, 20000);
        // Sampled once per screen after the wait. Peak starts at the baseline, so the printed
        // ratio can't fall below 1.
        peak = std::max(peak, residentMb());
        if (value == bar->maximum())
            break;
    }
    const double scrollStallMs = scrollStalls.stopMs();
    std::printf("distribution grid scrolled to its end (%d screens, %.1f s): memory before %.1f MB, peak %.1f MB, "
                "ratio %.2f (aim: flat); longest UI stall %.1f ms\n",
                steps, msSince(scrolling) / 1000, before, peak, peak / before, scrollStallMs);
    std::fflush(stdout);

    bar->setValue(0);
    int published = 0;
    // Registered after loading and scrolling, so it counts the states published from the upload
    // onwards.
    bloc->listen([&published](const distribution::DistributionState&) { ++published; });
    // Shared between this coroutine and the event; its result is what tells the benchmark that the
    // run has ended.
    auto handle = std::make_shared<distribution::UploadRunHandle>();
    StallMeter uploadStalls(10);
    QElapsedTimer uploading;
    uploading.start();
    uploadStalls.start();
    bloc->add(distribution::distribution_event::UploadPhotos{g_wallpapers.mid(0, kUploads), handle});
    const distribution::UploadRunCounts counts = co_await handle->result();
    const double uploadStallMs = uploadStalls.stopBeyondBeatMs();
    std::printf("distribution upload of %d wallpapers with the tab showing: %.1f s, %d stored, %d states, longest "
                "UI stall beyond the 10 ms beat %.1f ms (aim <= 50)\n",
                kUploads, msSince(uploading) / 1000, counts.stored, published, uploadStallMs);
    std::fflush(stdout);
    // The scope belongs to scopeHost, which dies with this coroutine, so the global root has to
    // let go of it first.
    core::ProviderScope::setRoot(nullptr);
    bloc->close();
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        g_wallpapers << QString::fromLocal8Bit(argv[i]);
    return runBenchmark(argc, argv, "bench_distribution_grid", allCases);
}
