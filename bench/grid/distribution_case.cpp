/*
 * Fills the store with one distribution and a thumbnail for each of its photos, then opens it in
 * the editor page several times and measures each opening. The record is found again by its
 * project id, which the storing step hands to the measuring step. Each showing builds a new
 * container, window and page over one shared repository. The last showing is kept open for the
 * scroll and then the upload run, so those two work on a grid that is already filled. Single
 * timings are gathered in lists and reduced to medians at the end.
 */
#include "distribution_case.h"

#include "bench_measure.h"
#include "bench_screen.h"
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

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

#include <cstdio>

#include <stdexcept>
#include <vector>

namespace kv::bench {
namespace {

namespace dist = kv::distribution;

// Uploads in flight at once while the store is filled: 5,000 photos make 100 rounds of 50.
constexpr int kConcurrentStores = 50;

// The picture is drawn and encoded once; the same bytes are then stored under a different path for
// each photo.
QByteArray thumbnailJpeg()
{
    QImage image(300, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 300, 200);
    gradient.setColorAt(0, QColor(0x1A, 0xBC, 0x9C));
    gradient.setColorAt(1, QColor(0x2C, 0x3E, 0x50));
    painter.fillRect(image.rect(), gradient);
    // Painting must be finished before the image is read for encoding.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// Path and bytes are taken by value so that they live in the coroutine's frame. The caller passes
// a temporary path and doesn't await the task until later, so a reference would dangle.
QCoro::Task<QString> storeThumbnail(QString path, QByteArray bytes)
{
    const cloud::StorageReference ref = cloud::Storage::instance().ref(path);
    co_await ref.putData(bytes, cloud::SettableMetadata{.contentType = QStringLiteral("image/jpeg")}).result();
    co_return co_await ref.getDownloadURL();
}

// A stored distribution of kDistributionPhotos records, each with a thumbnail of its own in the store.
QCoro::Task<QString> storeDistribution()
{
    dist::DistributionModel d;
    d.id = dist::newDistributionId();
    d.projectId = QStringLiteral("bench-grid-project");
    d.userId = QStringLiteral("current_user");
    d.name = QStringLiteral("Distribution");
    d.createdAt = core::DateTime::now();
    d.updatedAt = core::DateTime::now();
    const QByteArray bytes = thumbnailJpeg();
    QList<dist::DistributionPhoto> photos;
    // A QCoro task starts running when it is created, so the inner loop launches a whole round and
    // the loop after it collects the results. The next round starts only when this one is done.
    for (int start = 0; start < kDistributionPhotos; start += kConcurrentStores) {
        std::vector<QCoro::Task<QString>> stores;
        for (int i = start; i < std::min(kDistributionPhotos, start + kConcurrentStores); ++i)
            stores.push_back(storeThumbnail(
                QStringLiteral("projects/%1/distribution/thumbnails/p%2_thumb.jpg").arg(d.projectId).arg(i), bytes));
        // Awaiting in index order keeps the photos in order, whichever upload ends first. With
        // start 50 and k 3 the record is photo_53, named IMG_00053.jpg, and points at
        // p53_thumb.jpg.
        for (size_t k = 0; k < stores.size(); ++k) {
            dist::DistributionPhoto photo;
            photo.id = QStringLiteral("photo_%1").arg(start + int(k));
            photo.name = QStringLiteral("IMG_%1.jpg").arg(start + int(k), 5, 10, QLatin1Char('0'));
            photo.thumbnailUrl = co_await std::move(stores[k]);
            // No full-size picture is stored, so the photo's own address is that of its thumbnail.
            photo.url = photo.thumbnailUrl;
            photo.size = 2'400'000 + start + int(k);
            photo.mimeType = QStringLiteral("image/jpeg");
            photo.uploadedAt = core::DateTime::now();
            photos << photo;
        }
    }
    d.photos = dist::makePhotos(photos);
    // Written after all uploads, so the record never refers to a thumbnail that isn't stored yet.
    co_await cloud::Firestore::instance().collection(core::collections::distributions).doc(d.id).set(d.toMap());
    co_return d.projectId;
}

// Every tile in view has its thumbnail drawn (or given up).
bool thumbnailsInView(dist::PhotoGridView* grid)
{
    // Probes one pixel inside the padding for the tile at the top left. If no tile lies there, the
    // scan starts at row 0.
    const QModelIndex first = grid->indexAt(QPoint(grid->padding() + 1, grid->padding() + 1));
    // Images are asked for in device pixels: at a ratio of 2, twice the tile size.
    const qreal ratio = grid->devicePixelRatioF();
    for (int row = first.isValid() ? first.row() : 0; row < grid->model()->rowCount(); ++row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        // Tiles follow each other downwards, so the first one that starts below the viewport ends
        // the scan.
        if (cell.top() > grid->viewport()->height())
            break;
        QImage image;
        if (grid->thumbnails()->image(grid->photoModel()->photoAt(row).thumbnailUrl, grid->tileSize() * ratio, &image)
            == core::NetworkImageCache::Status::Loading)
            return false;
    }
    return true;
}

// An upload run with the tab showing: its time, and the longest stall on a 10 ms beat while the
// container publishes its states.
QCoro::Task<void> uploadRun(std::shared_ptr<dist::DistributionBloc> bloc, QStringList files, DistributionFigures& figures)
{
    int states = 0;
    // The listener writes to a local of this coroutine, so it has to be removed before the
    // coroutine returns.
    const auto counting = bloc->listen([&states](const dist::DistributionState&) { ++states; });
    auto handle = std::make_shared<dist::UploadRunHandle>();
    StallMeter stalls(10);
    QElapsedTimer uploading;
    uploading.start();
    stalls.start();
    bloc->add(dist::distribution_event::UploadPhotos{files, handle});
    const dist::UploadRunCounts counts = co_await handle->result();
    // Read straight after the run's result arrives, so that later work doesn't count as a stall.
    figures.uploadStallMs = stalls.stopBeyondBeatMs();
    figures.uploadSeconds = msSince(uploading) / 1000;
    figures.uploadsStored = counts.stored;
    figures.uploadStates = states;
    bloc->removeListener(counting);
}

} // namespace

// Throws before anything is stored if too few files are given. A process that doesn't come to rest
// only causes a warning, and the figures are still taken.
QCoro::Task<DistributionFigures> measureDistribution(QStringList photos)
{
    if (photos.size() < kDistributionUploads)
        throw std::runtime_error("the distribution case needs at least 20 JPEG files");
    const QString projectId = co_await storeDistribution();
    if (!co_await waitUntilQuiet())
        std::fprintf(stderr, "the process did not come to rest before the distribution case\n");
    auto repository =
        std::make_shared<dist::DistributionRepositoryImpl>(std::make_shared<dist::DistributionRemoteDatasource>());
    DistributionFigures figures;
    std::vector<double> firstPaints;
    std::vector<double> afterLoaded;
    std::vector<double> pageBuilds;
    // Each showing has a container and page of its own; the last one goes on to scroll and upload.
    for (int showing = 1; showing <= kDistributionShowings; ++showing) {
        // Declared outside the inner block so that page, window and scope are destroyed before the
        // container is closed.
        auto bloc = std::make_shared<dist::DistributionBloc>(repository);
        {
            RootScope root;
            root.scope().provideValue(bloc);
            BenchWindow screen;
            screen.window.show();
            // The condition is never true, so this is a plain wait of 100 ms in which the empty
            // window can settle before the clocks start.
            co_await waitUntil([] { return false; }, 100);
            dist::PhotoGridView* grid = nullptr;
            double loadedAtMs = -1;
            // The grid is still null here and is captured by reference. A frame counts only once
            // the grid has rows, so painting an empty grid doesn't end the measurement.
            FirstFrame frame([&grid] { return grid && grid->model()->rowCount() > 0; });
            const auto loaded = bloc->listen([&frame, &loadedAtMs](const dist::DistributionState& s) {
                // Keeps the time of the first loaded state only; -1 means none has come yet.
                if (loadedAtMs < 0 && std::holds_alternative<dist::distribution_state::DistributionLoaded>(s))
                    loadedAtMs = frame.nowMs();
            });
            QElapsedTimer building;
            building.start();
            auto* page = new dist::DistributionEditorPage(projectId, &screen.window); // sends LoadDistribution last
            // Restarted right after construction, whose last step sends the load event, so
            // building the page isn't part of the first paint.
            frame.restart();
            pageBuilds.push_back(msSince(building));
            grid = page->photoGrid()->view();
            // Watching begins before the page joins the layout, so its first paint can't be
            // missed.
            frame.watch(grid->viewport());
            screen.layout->addWidget(page);
            firstPaints.push_back(co_await frame.paintedMs());
            // Both times come from the frame's clock: painted at 180 ms and loaded at 120 ms gives
            // 60 ms.
            afterLoaded.push_back(firstPaints.back() - loadedAtMs);
            // The container outlives this block, but the listener refers to locals of it.
            bloc->removeListener(loaded);
            if (grid->model()->rowCount() != kDistributionPhotos)
                throw std::runtime_error("the distribution grid does not show every photo");
            if (showing == kDistributionShowings) {
                figures.scroll = co_await scrollToEnd(grid, [grid] { return thumbnailsInView(grid); });
                // Back to the top, so the upload run starts with the first photos in view.
                grid->verticalScrollBar()->setValue(0);
                co_await uploadRun(bloc, photos.mid(0, kDistributionUploads), figures);
            }
        }
        bloc->close();
    }
    // The median of three is the middle value, so one slow showing doesn't shift it: 190, 210 and
    // 400 give 210.
    figures.firstPaintMs = median(firstPaints);
    figures.afterLoadedMs = median(afterLoaded);
    figures.pageBuildMs = median(pageBuilds);
    co_return figures;
}

} // namespace kv::bench
