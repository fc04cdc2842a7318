// Album page benchmark, offscreen through the real page, container, store and plug-ins:
//   1. the page with 50 albums of 50 pages: time from the container's loaded list to the end of
//      the first painted frame of the album grid (target: under 300 ms), the time until every card
//      is made with the longest UI-thread stall meanwhile, then the grid scrolled to its end:
//      resident memory before and at its peak, the longest UI-thread stall;
//   2. the image picker shrinking the given wallpapers one at a time, against vipsthumbnail
//      --size 2048x2048 (quality 75) on the same files one at a time (target: at least 0.8 of its
//      rate);
//   3. an add-pages run of 20 of those images with thumbnails, started once the page has made its
//      cards: the longest UI-thread stall on a 10 ms beat (target: under 50 ms).
// Run: bench/albums/run.sh
#include "bench_app.h"
#include "bench_measure.h"
#include "bench_screen.h"
#include "bench_pictures.h"
#include "screen_measure.h"
#include "vips_reference.h"
#include "core/cloud/firestore.h"
#include "core/cloud/storage.h"
#include "core/cloud/write_batch.h"
#include "core/utils/temporary_items.h"
#include "core/widgets/network_image_cache.h"
#include "features/digital_album/data/datasources/digital_album_remote_datasource.h"
#include "features/digital_album/data/repositories/digital_album_repository_impl.h"
#include "features/digital_album/presentation/bloc/digital_album_bloc.h"
#include "features/digital_album/presentation/pages/digital_album_page.h"
#include "features/digital_album/presentation/widgets/image_picker_widget.h"
#include "features/digital_album/presentation/widgets/picker_compression.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollArea>

#include <qcorotimer.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

using namespace kv;
using namespace kv::bench;
using namespace kv::digital_album;

namespace {

constexpr int kAlbums = 50;
constexpr int kPages = 50;
constexpr int kPictures = 250;
constexpr int kRunFiles = 20;
const QString kProjectId = QStringLiteral("bench-page");


QCoro::Task<void> storeAlbums()
{
    const cloud::Firestore firestore = cloud::Firestore::instance();
    QStringList urls;
    for (int i = 0; i < kPictures; ++i) {
        const cloud::StorageReference ref = cloud::Storage::instance().ref(QStringLiteral("bench/pages/%1.jpg").arg(i));
        co_await ref.putData(gradientJpeg(i, QSize(600, 400)), cloud::SettableMetadata{.contentType = QStringLiteral("image/jpeg")}).result();
        urls << co_await ref.getDownloadURL();
    }
    const core::DateTime now = core::DateTime::now();
    for (int a = 0; a < kAlbums; ++a) {
        const QString albumId = QStringLiteral("bench-page-album-%1").arg(a);
        QList<AlbumPageEntity> pages;
        cloud::WriteBatch batch = firestore.batch();
        for (int p = 0; p < kPages; ++p) {
            const AlbumPageModel page{.id = QStringLiteral("%1-page-%2").arg(albumId).arg(p),
                                      .imageUrl = urls[(a * kPages + p) % kPictures],
                                      .thumbnailUrl = std::nullopt,
                                      .order = p + 1,
                                      .fileName = QStringLiteral("page_%1.jpg").arg(p + 1),
                                      .fileSizeBytes = 40'000,
                                      .uploadedAt = now};
            pages.append(page);
            batch.set(firestore.collection(QStringLiteral("digital_albums/") + albumId + QStringLiteral("/pages")).doc(page.id),
                      page.toMap());
        }
        const DigitalAlbumModel album{.id = albumId, .projectId = kProjectId, .name = QStringLiteral("Album %1").arg(a),
                                      .description = QStringLiteral("Ceremony, portraits and the evening party."),
                                      .pages = makePages(pages.mid(0, kStoredPagesPreview)), .createdAt = now,
                                      .updatedAt = now};
        batch.set(firestore.collection(QStringLiteral("digital_albums")).doc(albumId), album.toMap());
        co_await batch.commit();
    }
}

// The page shows `albums` albums, each with its card made.
bool hasEveryCard(const DigitalAlbumPage* page, int albums)
{
    const QStringList shown = page->albumIdsShown();
    return shown.size() == albums &&
           std::all_of(shown.begin(), shown.end(), [page](const QString& id) { return page->cardFor(id) != nullptr; });
}

struct Rig {
    std::shared_ptr<DigitalAlbumRemoteDatasource> store = std::make_shared<DigitalAlbumRemoteDatasource>();
    std::shared_ptr<DigitalAlbumRepository> repository = std::make_shared<DigitalAlbumRepositoryImpl>(store);
    std::shared_ptr<DigitalAlbumBloc> bloc = std::make_shared<DigitalAlbumBloc>(
        repository, std::make_shared<CreateDigitalAlbumUsecase>(repository), std::make_shared<GetDigitalAlbumUsecase>(),
        std::make_shared<AddPageToAlbumUsecase>(repository), std::make_shared<GenerateDigitalAlbumUsecase>(repository),
        std::make_shared<ShareDigitalAlbumUsecase>(repository));
    RootScope root;
    Rig() { root.scope().provideValue(bloc); }
    ~Rig() { bloc->close(); }
};

home::ProjectEntity benchProject()
{
    return home::ProjectEntity(core::ProjectModel(kProjectId, QStringLiteral("Bench Wedding"), QString(),
                                                  core::DateTime::now(), core::DateTime::now()));
}

QCoro::Task<void> pageCase(Rig& rig)
{
    co_await storeAlbums();
    BenchWindow screen;
    double loadedAtMs = -1;
    FirstFrame frame([&loadedAtMs] { return loadedAtMs >= 0; });
    rig.bloc->listen([&frame, &loadedAtMs](const DigitalAlbumState& s) {
        if (std::holds_alternative<album_state::Loaded>(s) && loadedAtMs < 0)
            loadedAtMs = frame.nowMs();
    });
    auto* page = new DigitalAlbumPage(benchProject(), &screen.window);
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("albumScroll"));
    frame.watch(scroll->viewport());
    screen.layout->addWidget(page);
    screen.window.show();
    const double firstPaintMs = co_await frame.paintedMs(120000) - loadedAtMs;
    if (page->albumIdsShown().size() != kAlbums)
        throw std::runtime_error("the page does not show every album");
    // Cards after the first rows are made a few per pass of the event loop.
    StallMeter fillStalls(10);
    fillStalls.start();
    co_await waitUntil([&] { return hasEveryCard(page, kAlbums); }, 120000);
    const double allCardsMs = frame.nowMs() - loadedAtMs;
    const double fillStallMs = fillStalls.stopMs();

    co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    const ScrollFigures scrolled =
        co_await scrollToEnd(scroll, [] { return true; }, ScrollPlan{.stepPx = 240, .settleEachStep = false, .beatMs = 10});
    const double before = scrolled.rssBeforeMb;
    const double peak = scrolled.rssPeakMb;
    const double stallMs = scrolled.stallMs;
    std::printf("album page of %d albums of %d pages: first paint %.1f ms (target 300), every card made %.0f ms (longest "
                "UI stall meanwhile %.1f ms), while scrolling to the end longest UI stall %.1f ms (10 ms beat), memory "
                "before %.1f MB, peak %.1f MB, ratio %.2f\n",
                kAlbums, kPages, firstPaintMs, allCardsMs, fillStallMs, stallMs, before, peak, peak / before);
    std::fflush(stdout);
}

struct PickedCopies {
    QStringList files;
    // The copies go with the picker unless someone keeps them, as the album page does.
    std::shared_ptr<core::TemporaryItems> keep;
};

QCoro::Task<PickedCopies> pickerCase(QStringList wallpapers)
{
    // One at a time, as the picker works.
    const VipsReference reference = co_await vipsReference(
        1, {QStringLiteral("%1x%1>:%2").arg(kPickerMaxSide).arg(kPickerJpegQuality)}, wallpapers);
    QWidget window;
    window.resize(800, 700);
    auto* picker = new ImagePickerWidget(kRunFiles, true, &window);
    const QString copies = QDir::home().filePath(QStringLiteral("picker-copies"));
    QDir().mkpath(copies);
    picker->setTemporaryFolder(copies);
    window.show();
    StallMeter stalls(10);
    stalls.start();
    QElapsedTimer wall;
    wall.start();
    co_await picker->processSelectedFiles(wallpapers);
    const double ms = msSince(wall);
    const double stallMs = stalls.stopMs();
    std::printf("picker re-encoding %lld wallpapers one at a time: %.0f ms; reference %s: %.0f ms; ratio %.2f (target "
                "0.8, reference time over ours), longest UI stall %.1f ms (10 ms beat), load average %.1f\n",
                static_cast<long long>(wallpapers.size()), ms, qUtf8Printable(reference.text), reference.ms, reference.ms / ms,
                stallMs, loadAverage());
    std::fflush(stdout);
    co_return PickedCopies{picker->selectedImages(), picker->copies()};
}

QCoro::Task<void> addPagesCase(Rig& rig, PickedCopies picked)
{
    const auto created = co_await rig.store->createAlbum(kProjectId, QStringLiteral("Run"), std::nullopt);
    if (created.isFailure())
        throw std::runtime_error(created.failure()->message().toStdString());
    BenchWindow screen;
    auto* page = new DigitalAlbumPage(benchProject(), &screen.window);
    screen.layout->addWidget(page);
    screen.window.show();
    // A run starts from a card, once the page has made its cards.
    if (!co_await waitUntil([&] { return hasEveryCard(page, kAlbums + 1); }, 120000))
        throw std::runtime_error("the albums never showed");
    StallMeter stalls(10);
    stalls.start();
    QElapsedTimer wall;
    wall.start();
    const QStringList files = picked.files;
    page->handleImageFiles(created.value(), files.mid(0, kRunFiles), picked.keep);
    if (!page->isProgressDialogShown())
        throw std::runtime_error("the run did not start");
    co_await waitUntil([&] { return !page->isProgressDialogShown(); }, 600000);
    const double ms = msSince(wall);
    const double stallMs = stalls.stopMs();
    const auto stored = co_await rig.store->getAlbum(created.value().id);
    std::printf("add-pages run of %lld images with thumbnails: %.0f ms, %lld pages stored, longest UI stall %.1f ms "
                "(10 ms beat, target 50)\n",
                static_cast<long long>(files.mid(0, kRunFiles).size()), ms,
                static_cast<long long>(stored.isValue() ? stored.value().pageList().size() : -1), stallMs);
    std::fflush(stdout);
}

QCoro::Task<void> allCases(QStringList wallpapers)
{
    // Each case closes its own window; the program goes on to the next.
    QApplication::setQuitOnLastWindowClosed(false);
    Rig rig;
    co_await pageCase(rig);
    PickedCopies picked = co_await pickerCase(wallpapers);
    co_await addPagesCase(rig, std::move(picked));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_album_page <jpeg over 1 MiB>...\n");
        return 2;
    }
    QStringList files;
    for (int i = 1; i < argc; ++i)
        files << QString::fromLocal8Bit(argv[i]);
    return runBenchmark(argc, argv, "bench_album_page", [files] { return allCases(files); });
}
