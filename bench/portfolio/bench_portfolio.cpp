// Portfolio dashboard benchmark, offscreen, through the real plug-ins: the dashboard of 200
// portfolios whose covers (1600 x 1200 JPEGs, one each) are served by the local store's download
// server.
//   - first paint: from the container publishing portfoliosLoaded to the end of the grid's first
//     painted frame (target: under 300 ms);
//   - scrolling: the page scrolled to its end in steps, each step waiting until the covers in view
//     are drawn; the resident memory before scrolling and its peak while scrolling (target: flat),
//     and the longest stall of the UI thread (target: none over 50 ms).
// Then the editor on one portfolio of 500 gallery items (1200 x 800 JPEGs in the local store),
// for the grid and the list:
//   - first paint: from choosing "Gallery Management" to the end of the gallery's first painted
//     frame (target: under 300 ms), against the empty "Services" section shown the same way;
//   - scrolling: the editor scrolled to its end, each step waiting until the tiles in view are
//     drawn; resident memory before and at its peak (target: bounded by the picture cache) and
//     the longest UI-thread stall (target: none over 50 ms);
//   - an upload run of 20 photos from the grid: the longest UI-thread stall until the container
//     has stored them.
// Run: ./scripts/build.sh --target bench_portfolio && build/bin/bench_portfolio
#include "bench_app.h"
#include "bench_measure.h"
#include "bench_screen.h"
#include "bench_pictures.h"
#include "bench_user.h"
#include "screen_measure.h"
#include "core/di/service_locator.h"
#include "features/authentication/presentation/bloc/authentication_bloc.h"
#include "features/portfolio/presentation/pages/portfolio_editor_page.h"
#include "features/portfolio/presentation/sections/gallery_management_widget.h"
#include "features/portfolio/presentation/sections/gallery_view.h"
#include "features/portfolio/presentation/widgets/section_host.h"
#include "core/cloud/firestore.h"
#include "core/cloud/storage.h"
#include "core/models/collection_names.h"
#include "core/services/signed_in_user_service.h"
#include "core/widgets/network_image_cache.h"
#include "features/portfolio/data/datasources/portfolio_remote_data_source.h"
#include "features/portfolio/data/repositories/portfolio_repository_impl.h"
#include "features/portfolio/presentation/bloc/portfolio_management_bloc.h"
#include "features/portfolio/presentation/pages/portfolio_dashboard_page.h"
#include "features/portfolio/presentation/widgets/portfolio_card_delegate.h"
#include "features/portfolio/presentation/widgets/portfolio_grid_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <qcorotimer.h>

#include <cstdio>
#include <stdexcept>
#include <functional>

using namespace kv;
using namespace kv::bench;

namespace {

constexpr int kPortfolios = 200;

// The default size is that of the covers. The gallery items pass 1200 x 800 and the photos of the
// upload run 3000 x 2000, with indexes that start from 0 again.
QByteArray coverJpeg(int i, QSize size = QSize(1600, 1200))
{
    return gradientJpeg(i, size);
}

// Every list stays empty, so the dashboard case measures cards and covers rather than large
// documents. storeGalleryPortfolio starts from the same entity and then replaces its id, cover and
// galleries.
portfolio::PortfolioEntity benchPortfolio(int i, const QString& coverUrl)
{
    using namespace kv::portfolio;
    const auto at = core::DateTime::now();
    // Padded to three digits: 7 gives bench-007, so the ids sort as text in numeric order up to
    // 999. storePortfolios spells the document ids with the same pattern, so a change here must be
    // made there too, or entity and document ids part ways.
    const QString id = QStringLiteral("bench-%1").arg(i, 3, 10, QLatin1Char('0'));
    return PortfolioEntity{
        .id = id, .name = QStringLiteral("Portfolio %1").arg(i, 3, 10, QLatin1Char('0')),
        .description = QStringLiteral("Weddings, portraits and family sessions along the coast, in every season."),
        .profileImageUrl = coverUrl, .logoUrl = std::nullopt, .contactInfo = ContactInfo{},
        .galleries = makeList<PortfolioGalleryItem>({}), .projects = makeList<PortfolioProject>({}),
        .services = makeList<PortfolioService>({}), .testimonials = makeList<PortfolioTestimonial>({}),
        .socialLinks = makeList<SocialLink>({}),
        .theme = PortfolioTheme{.id = QString(), .portfolioId = id, .layout = PortfolioLayout::grid,
                                .colorScheme = PortfolioColorScheme::dark, .customPrimaryColor = std::nullopt,
                                .customSecondaryColor = std::nullopt, .fontFamily = std::nullopt,
                                .fontSize = std::nullopt, .showLogo = true, .showContactInfo = true,
                                .showSocialLinks = true, .createdAt = at, .updatedAt = at},
        .status = PortfolioStatus::published, .createdAt = at, .updatedAt = at};
}

// Uploads the covers one after another and collects the documents in a single batch, so the
// collection gets its portfolios only after every cover has a URL. The dashboard is built after
// this returns, which keeps the preparation out of its figures.
QCoro::Task<void> storePortfolios(QString userId)
{
    cloud::WriteBatch batch = cloud::Firestore::instance().batch();
    for (int i = 0; i < kPortfolios; ++i) {
        const cloud::StorageReference ref =
            cloud::Storage::instance().ref(QStringLiteral("portfolios/%1/cover-%2.jpg").arg(userId).arg(i));
        // The upload has to finish before the download URL is requested, because that URL is what
        // the document stores as its cover.
        co_await ref.putData(coverJpeg(i), cloud::SettableMetadata{.contentType = QStringLiteral("image/jpeg")}).result();
        const QString url = co_await ref.getDownloadURL();
        cloud::Fields fields = benchPortfolio(i, url).toMap();
        // benchPortfolio is not given the user, so the owner is added to the map here, before the
        // map is moved into the batch.
        fields.emplace_back(Value("userId"), Value(userId));
        batch.set(cloud::Firestore::instance().collection(core::collections::portfolios).doc(
                      QStringLiteral("bench-%1").arg(i, 3, 10, QLatin1Char('0'))),
                  std::move(fields));
    }
    co_await batch.commit();
}

// Every card in view has its cover drawn (or given up). Looks only at the rows in view, so the
// check itself costs the UI thread little.
bool coversInView(portfolio::PortfolioDashboardPage* page)
{
    portfolio::PortfolioGridView* grid = page->grid();
    QWidget* scrollViewport = page->scrollArea()->viewport();
    // The page's scroll area moves the grid, so the visible range is the scroll viewport's corner
    // expressed in grid coordinates. With 120 px of page above the grid and no scrolling yet,
    // top.y() is -120 and an 800 px viewport ends at 680; after scrolling 240 px the range is 120
    // to 920.
    const QPoint top = grid->viewport()->mapFrom(scrollViewport, QPoint(0, 0));
    // A negative top is raised to 0, since the grid has no cells above its own start. If the point
    // hits no card, for example in a gap between rows, the walk starts at row 0: more work, but no
    // row in view is left out.
    const QModelIndex first = grid->indexAt(QPoint(1, std::max(0, top.y())));
    for (int row = first.isValid() ? first.row() : 0; row < grid->portfolioModel()->rowCount(); ++row) {
        const QRect cell = grid->visualRect(grid->portfolioModel()->index(row));
        if (cell.top() > top.y() + scrollViewport->height())
            break;
        const auto& p = grid->portfolioModel()->portfolioAt(row);
        QImage image;
        // The cache is asked at the cover size the delegate lays out for this very cell, so the
        // check follows the card layout when the window or the cell size changes.
        const QSize size = portfolio::PortfolioCardDelegate::layOut(cell).cover.size();
        // Only Loading holds a step back. A picture that failed counts as settled, or one broken
        // cover would keep the scrolling waiting. The URL is dereferenced without a test, so each
        // portfolio in this grid must have a cover, as those from storePortfolios do.
        if (core::NetworkImageCache::instance().image(*p.profileImageUrl, size, &image) ==
            core::NetworkImageCache::Status::Loading)
            return false;
    }
    return true;
}

// Builds its own repository and container, so that the listener below is attached before the page
// exists and the moment of loading is not missed.
QCoro::Task<void> dashboardCase(QString userId)
{
    co_await storePortfolios(userId);
    using namespace kv::portfolio;
    auto repository = std::make_shared<PortfolioRepositoryImpl>(
        std::make_shared<PortfolioRemoteDataSourceImpl>(cloud::Firestore::instance()));
    auto bloc = std::make_shared<PortfolioManagementBloc>(
        std::make_shared<GetPortfoliosUseCase>(repository), std::make_shared<CreatePortfolioUseCase>(repository),
        std::make_shared<UpdatePortfolioUseCase>(repository), std::make_shared<DeletePortfolioUseCase>(repository),
        std::make_shared<PublishPortfolioUseCase>(repository), std::make_shared<ArchivePortfolioUseCase>(repository),
        std::make_shared<DuplicatePortfolioUseCase>(), core::sl.getShared<core::SignedInUserService>());
    // Declared before the window on purpose: locals are destroyed in reverse order, so the page
    // goes first and the scope and container it uses outlive it.
    RootScope root;
    root.scope().provideValue(bloc);
    BenchWindow screen;
    // -1 means not loaded yet. The same value serves as the condition given to FirstFrame, which
    // keeps a frame painted before the portfolios arrived from being taken for the first one with
    // content.
    double loadedAtMs = -1;
    FirstFrame frame([&loadedAtMs] { return loadedAtMs >= 0; });
    // Only the first PortfoliosLoaded sets the time; a later one would move the start and shorten
    // the result. The time is read from the frame's own clock, so it can be subtracted from
    // paintedMs() directly.
    bloc->listen([&frame, &loadedAtMs](const PortfolioManagementState& s) {
        if (std::holds_alternative<PortfoliosLoaded>(s) && loadedAtMs < 0)
            loadedAtMs = frame.nowMs();
    });
    auto* page = new PortfolioDashboardPage(&screen.window);
    frame.watch(page->grid()->viewport());
    screen.layout->addWidget(page);
    screen.window.show();
    const double firstPaintMs = co_await frame.paintedMs() - loadedAtMs;
    // A grid with fewer cards would paint faster and scroll a shorter way, so a wrong count ends
    // the run instead of yielding flattering figures.
    if (page->grid()->portfolioModel()->rowCount() != kPortfolios)
        throw std::runtime_error("the dashboard does not show every portfolio");

    const ScrollFigures scroll =
        co_await scrollToEnd(page->scrollArea(), [page] { return coversInView(page); }, ScrollPlan{.stepPx = 240});
    // The ratio is peak over starting memory, so 1.00 means flat: 180 MB before and 198 MB at the
    // peak print as 1.10.
    std::printf("dashboard of %d portfolios with covers: first paint %.1f ms (target 300), longest UI stall "
                "while scrolling %.1f ms (target 50; UI thread busy %.0f of %.0f ms), memory before scrolling "
                "%.1f MB, peak while scrolling %.1f MB, ratio %.2f\n",
                kPortfolios, firstPaintMs, scroll.stallMs, scroll.busyMs, scroll.seconds * 1000, scroll.rssBeforeMb,
                scroll.rssPeakMb, scroll.rssPeakMb / scroll.rssBeforeMb);
    std::fflush(stdout);
    // The listener holds references to frame and loadedAtMs, which are destroyed before the
    // container is. Closing it comes first, while both still exist.
    bloc->close();
}

constexpr int kGalleryItems = 500;
constexpr int kRunPhotos = 20;

// Every tile in the editor's view has its picture drawn (or given up).
bool tilesInView(portfolio::GalleryView* view, QScrollArea* scroll)
{
    const QPoint top = view->viewport()->mapFrom(scroll->viewport(), QPoint(0, 0));
    const QModelIndex first = view->indexAt(QPoint(1, std::max(0, top.y())));
    for (int row = first.isValid() ? first.row() : 0; row < view->model()->rowCount(); ++row) {
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        if (cell.top() > top.y() + scroll->viewport()->height())
            break;
        // Grid tiles follow the view's tile size, while list rows use a fixed 64 x 64. The size is
        // then multiplied by the device pixel ratio, so at a ratio of 2 a list picture is looked
        // up at 128 x 128.
        const QSize size = view->mode() == portfolio::GalleryView::Mode::Grid ? view->tileSize() : QSize(64, 64);
        QImage image;
        if (core::NetworkImageCache::instance().image(view->galleryModel()->items().at(row).imageUrl,
                                                      size * view->devicePixelRatioF(), &image) ==
            core::NetworkImageCache::Status::Loading)
            return false;
    }
    return true;
}

// Uploads the pictures one by one, then writes a single document whose galleries list holds all
// 500 items. The entity is returned so that the editor opens on the same content that was stored.
QCoro::Task<portfolio::PortfolioEntity> storeGalleryPortfolio(QString userId)
{
    using namespace kv::portfolio;
    QList<PortfolioGalleryItem> items;
    for (int i = 0; i < kGalleryItems; ++i) {
        const cloud::StorageReference ref =
            cloud::Storage::instance().ref(QStringLiteral("portfolios/%1/bench-gallery/gallery/g%2.jpg").arg(userId).arg(i));
        co_await ref.putData(coverJpeg(i, QSize(1200, 800)), cloud::SettableMetadata{.contentType = QStringLiteral("image/jpeg")})
            .result();
        items << PortfolioGalleryItem{.id = QStringLiteral("g%1").arg(i), .portfolioId = QStringLiteral("bench-gallery"),
                                      .imageUrl = co_await ref.getDownloadURL(),
                                      .title = QStringLiteral("Photo %1").arg(i),
                                      .description = QStringLiteral("A quiet morning on the coast"),
                                      .category = QStringLiteral("Other"), .order = i,
                                      .createdAt = core::DateTime::now()};
    }
    PortfolioEntity p = benchPortfolio(0, QString());
    p.id = QStringLiteral("bench-gallery");
    // No cover is uploaded for this portfolio, so the field is cleared rather than left as the
    // empty URL passed above.
    p.profileImageUrl = std::nullopt;
    p.galleries = makeList(items);
    cloud::Fields fields = p.toMap();
    fields.emplace_back(Value("userId"), Value(userId));
    co_await cloud::Firestore::instance().collection(core::collections::portfolios).doc(p.id).set(std::move(fields));
    co_return p;
}

// From choosing the section to the end of the first frame painted by `painted`.
QCoro::Task<double> firstPaintOf(portfolio::PortfolioEditorPage* editor, portfolio::EditorSection section,
                                 std::function<QWidget*()> painted)
{
    // Created before the section is selected, so building and laying out the section count towards
    // the result. No await stands between selecting and watching, so this coroutine gives the
    // event loop no turn in which the frame could slip by.
    FirstFrame frame;
    editor->selectSection(section);
    frame.watch(painted());
    co_return co_await frame.paintedMs(30000);
}

QCoro::Task<void> editorCase(QString userId)
{
    using namespace kv::portfolio;
    const PortfolioEntity stored = co_await storeGalleryPortfolio(userId);
    // The container comes from the registry this time, and the scope below hands out the same
    // shared instance. The editor therefore starts with a container that has already loaded, and
    // that loading is not part of its first paint.
    auto& bloc = core::sl.get<PortfolioManagementBloc>();
    QWidget loader;
    bloc.add(LoadPortfolios{core::ViewContext{&loader}});
    if (!co_await waitUntil([&] { return std::holds_alternative<PortfoliosLoaded>(bloc.state()); }, 30000))
        throw std::runtime_error("the portfolios did not load");

    // Ended before the registry is reset, as the program ends its root.
    auto root = std::make_unique<RootScope>();
    root->scope().provideLazy<auth::AuthenticationBloc>([] { return core::sl.getShared<auth::AuthenticationBloc>(); });
    root->scope().provideLazy<PortfolioManagementBloc>([] { return core::sl.getShared<PortfolioManagementBloc>(); });
    root->scope().provideLazy<core::SignedInUserService>([] { return core::sl.getShared<core::SignedInUserService>(); });
    BenchWindow screen;
    auto* editor = new PortfolioEditorPage(stored, &screen.window);
    screen.layout->addWidget(editor);
    screen.window.show();
    co_await waitUntil([&] { return editor->isVisible(); }, 5000);
    auto* scroll = editor->findChild<QScrollArea*>(QStringLiteral("editorMainScroll"));

    // The grid is measured first, then the list. Nothing here empties the picture cache in
    // between, so the list's starting memory can include what the grid pass left behind.
    for (const bool grid : {true, false}) {
        const double referenceMs =
            co_await firstPaintOf(editor, EditorSection::Services, [&] { return editor->sectionHost()->current(); });
        // Back to a neutral section, so that opening the gallery is a real change of section and
        // does not start from the reference one.
        editor->selectSection(EditorSection::BasicInfo);
        const double firstPaintMs = co_await firstPaintOf(editor, EditorSection::Gallery, [&] {
            auto* section = qobject_cast<GalleryManagementWidget*>(editor->sectionHost()->current());
            // The mode is set after the clock has started and before the viewport is watched, so a
            // switch of layout is part of the measured first paint.
            section->setGridMode(grid);
            return section->galleryView()->viewport();
        });
        auto* section = qobject_cast<GalleryManagementWidget*>(editor->sectionHost()->current());
        GalleryView* view = section->galleryView();
        const ScrollFigures scrolled =
            co_await scrollToEnd(scroll, [view, scroll] { return tilesInView(view, scroll); }, ScrollPlan{.stepPx = 240});
        std::printf("editor gallery of %d items, %s: first paint %.1f ms (target 300; empty section %.1f ms, "
                    "ratio %.1f), longest UI stall while scrolling %.1f ms (target 50; UI thread busy %.0f of "
                    "%.0f ms), memory before scrolling %.1f MB, peak %.1f MB, ratio %.2f\n",
                    kGalleryItems, grid ? "grid" : "list", firstPaintMs, referenceMs, firstPaintMs / referenceMs,
                    scrolled.stallMs, scrolled.busyMs, scrolled.seconds * 1000, scrolled.rssBeforeMb,
                    scrolled.rssPeakMb, scrolled.rssPeakMb / scrolled.rssBeforeMb);
        std::fflush(stdout);
        // Without the return to the top, the list pass would begin somewhere down the page and
        // scroll less than its full height.
        scroll->verticalScrollBar()->setValue(0);
        editor->selectSection(EditorSection::BasicInfo);
    }

    // The photos are encoded and written before the meters start, so only the upload run is
    // measured. Each QFile closes at the end of its turn, which flushes it to disk, and the
    // directory lives until the function ends, after the run has read it.
    QTemporaryDir photos;
    QStringList files;
    for (int i = 0; i < kRunPhotos; ++i) {
        QFile file(photos.filePath(QStringLiteral("run-%1.jpg").arg(i)));
        file.open(QIODevice::WriteOnly);
        file.write(coverJpeg(i, QSize(3000, 2000)));
        files << file.fileName();
    }
    editor->selectSection(EditorSection::Gallery);
    auto* section = qobject_cast<GalleryManagementWidget*>(editor->sectionHost()->current());
    StallMeter stalls;
    QElapsedTimer running;
    // Clock, CPU reading and stall meter all start before startUpload, so work it does before
    // returning is counted too.
    running.start();
    const double cpuBefore = threadCpuMs();
    stalls.start();
    if (!section->startUpload(files))
        throw std::runtime_error("the upload run did not start");
    // Success is an exact count, 500 + 20 = 520 items in the editor's inputs. One photo that fails
    // leaves it at 519, and the wait ends in the error after its time limit.
    if (!co_await waitUntil([&] { return itemsOf(editor->sectionInputs().galleries).size() == kGalleryItems + kRunPhotos; },
                            120000))
        throw std::runtime_error("the upload run did not store its photos");
    const double runStallMs = stalls.stopMs();
    std::printf("editor gallery upload run of %d photos (3000 x 2000): %.0f ms, longest UI stall %.1f ms (target 50; "
                "UI thread busy %.0f ms)\n",
                kRunPhotos, msSince(running), runStallMs, threadCpuMs() - cpuBefore);
    std::fflush(stdout);
    // The order matters: first the scope, then the editor, then the registry whose shared objects
    // both were using. Deleting the editor also takes it out of the window, which would otherwise
    // delete it at the end of the function.
    root.reset();
    delete editor;
    core::sl.reset();
}

QCoro::Task<void> allCases()
{
    // The first case's window closes before the next opens.
    QApplication::setQuitOnLastWindowClosed(false);
    const QString userId = co_await signInBenchStudio();
    // The dashboard case has to come first. The editor case stores one more portfolio for the same
    // user, without a cover, which would upset the count of 200 and the cover check, and it ends
    // by resetting the registry that the dashboard case reads.
    co_await dashboardCase(userId);
    co_await editorCase(userId);
}

} // namespace

int main(int argc, char** argv)
{
    return runBenchmark(argc, argv, "bench_portfolio", allCases);
}
