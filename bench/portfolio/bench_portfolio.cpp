// Portfolio dashboard benchmark, offscreen, through the real plug-ins: the dashboard of 200
// portfolios whose covers (1600 x 1200 JPEGs, one each) are served by the local store's download
// server.
//   - first paint: from the container publishing portfoliosLoaded to the end of the grid's first
//     painted frame (target: under 300 ms);
//   - scrolling: the page scrolled to its end in steps, each step waiting until the covers in view
//     are drawn; the resident memory before scrolling and its peak while scrolling (target: flat),
//     and the longest stall of the UI thread (target: none over 50 ms).
// Run: ./scripts/build.sh --target bench_portfolio && build/bin/bench_portfolio
#include "bench_app.h"
#include "bench_measure.h"
#include "core/bloc/bloc_provider.h"
#include "core/cloud/firestore.h"
#include "core/cloud/storage.h"
#include "core/models/collection_names.h"
#include "core/models/user_model.h"
#include "core/services/signed_in_user_service.h"
#include "core/widgets/network_image_cache.h"
#include "features/portfolio/data/datasources/portfolio_remote_data_source.h"
#include "features/portfolio/data/repositories/portfolio_repository_impl.h"
#include "features/portfolio/presentation/bloc/portfolio_management_bloc.h"
#include "features/portfolio/presentation/pages/portfolio_dashboard_page.h"
#include "features/portfolio/presentation/widgets/portfolio_card_delegate.h"
#include "features/portfolio/presentation/widgets/portfolio_grid_view.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <qcorotimer.h>

#include <cstdio>
#include <stdexcept>
#include <functional>

using namespace kv;
using namespace kv::bench;

namespace {

constexpr int kPortfolios = 200;
const QString kUserId = QStringLiteral("bench-user");

QByteArray coverJpeg(int i)
{
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1600, 1200);
    gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 200));
    gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

portfolio::PortfolioEntity benchPortfolio(int i, const QString& coverUrl)
{
    using namespace kv::portfolio;
    const auto at = core::DateTime::now();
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

QCoro::Task<void> storePortfolios()
{
    cloud::WriteBatch batch = cloud::Firestore::instance().batch();
    for (int i = 0; i < kPortfolios; ++i) {
        const cloud::StorageReference ref =
            cloud::Storage::instance().ref(QStringLiteral("portfolios/%1/cover-%2.jpg").arg(kUserId).arg(i));
        co_await ref.putData(coverJpeg(i), cloud::SettableMetadata{.contentType = QStringLiteral("image/jpeg")}).result();
        const QString url = co_await ref.getDownloadURL();
        cloud::Fields fields = benchPortfolio(i, url).toMap();
        fields.emplace_back(Value("userId"), Value(kUserId));
        batch.set(cloud::Firestore::instance().collection(core::collections::portfolios).doc(
                      QStringLiteral("bench-%1").arg(i, 3, 10, QLatin1Char('0'))),
                  std::move(fields));
    }
    co_await batch.commit();
}

// Paints the grid when it asks to, noting the end of its first frame after the list arrived.
class FirstFrame : public QObject {
public:
    using QObject::QObject;
    QElapsedTimer clock;
    qint64 loadedAt = -1;
    qint64 paintedAt = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || loadedAt < 0 || paintedAt >= 0)
            return false;
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        paintedAt = clock.nsecsElapsed();
        return true;
    }
};

// Every card in view has its cover drawn (or given up). Looks only at the rows in view, so the
// check itself costs the UI thread little.
bool coversInView(portfolio::PortfolioDashboardPage* page)
{
    portfolio::PortfolioGridView* grid = page->grid();
    QWidget* scrollViewport = page->scrollArea()->viewport();
    const QPoint top = grid->viewport()->mapFrom(scrollViewport, QPoint(0, 0));
    const QModelIndex first = grid->indexAt(QPoint(1, std::max(0, top.y())));
    for (int row = first.isValid() ? first.row() : 0; row < grid->portfolioModel()->rowCount(); ++row) {
        const QRect cell = grid->visualRect(grid->portfolioModel()->index(row));
        if (cell.top() > top.y() + scrollViewport->height())
            break;
        const auto& p = grid->portfolioModel()->portfolioAt(row);
        QImage image;
        const QSize size = portfolio::PortfolioCardDelegate::layOut(cell).cover.size();
        if (core::NetworkImageCache::instance().image(*p.profileImageUrl, size, &image) ==
            core::NetworkImageCache::Status::Loading)
            return false;
    }
    return true;
}

QCoro::Task<void> dashboardCase()
{
    co_await storePortfolios();
    using namespace kv::portfolio;
    auto signedInUser = std::make_shared<core::SignedInUserService>();
    signedInUser->setUser(core::UserModel(core::UserFields{.id = kUserId}));
    auto repository = std::make_shared<PortfolioRepositoryImpl>(
        std::make_shared<PortfolioRemoteDataSourceImpl>(cloud::Firestore::instance()));
    auto bloc = std::make_shared<PortfolioManagementBloc>(
        std::make_shared<GetPortfoliosUseCase>(repository), std::make_shared<CreatePortfolioUseCase>(repository),
        std::make_shared<UpdatePortfolioUseCase>(repository), std::make_shared<DeletePortfolioUseCase>(repository),
        std::make_shared<PublishPortfolioUseCase>(repository), std::make_shared<ArchivePortfolioUseCase>(repository),
        std::make_shared<DuplicatePortfolioUseCase>(), signedInUser);
    QObject scopeHost;
    auto* scope = new core::ProviderScope(&scopeHost);
    scope->provideValue(bloc);
    core::ProviderScope::setRoot(scope);

    QWidget window;
    window.resize(1280, 800);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    FirstFrame frame;
    frame.clock.start();
    bloc->listen([&frame](const PortfolioManagementState& s) {
        if (std::holds_alternative<PortfoliosLoaded>(s) && frame.loadedAt < 0)
            frame.loadedAt = frame.clock.nsecsElapsed();
    });
    auto* page = new PortfolioDashboardPage(&window);
    page->grid()->viewport()->installEventFilter(&frame);
    layout->addWidget(page);
    window.show();
    if (!co_await waitUntil([&] { return frame.paintedAt >= 0; }, 60000))
        throw std::runtime_error("the grid was never painted");
    const double firstPaintMs = double(frame.paintedAt - frame.loadedAt) / 1e6;
    if (page->grid()->portfolioModel()->rowCount() != kPortfolios)
        throw std::runtime_error("the dashboard does not show every portfolio");

    co_await waitUntil([&] { return coversInView(page); }, 10000);
    const double before = residentMb();
    double peak = before;
    StallMeter stalls;
    QElapsedTimer scrolling;
    scrolling.start();
    const double cpuBefore = threadCpuMs();
    stalls.start();
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    for (int value = 0;; value = std::min(bar->maximum(), value + 240)) {
        bar->setValue(value);
        co_await waitUntil([&] { return coversInView(page); }, 10000);
        peak = std::max(peak, residentMb());
        if (value == bar->maximum())
            break;
    }
    const double stallMs = stalls.stopMs();
    const double busyMs = threadCpuMs() - cpuBefore;
    std::printf("dashboard of %d portfolios with covers: first paint %.1f ms (target 300), longest UI stall "
                "while scrolling %.1f ms (target 50; UI thread busy %.0f of %.0f ms), memory before scrolling "
                "%.1f MB, peak while scrolling %.1f MB, ratio %.2f\n",
                kPortfolios, firstPaintMs, stallMs, busyMs, msSince(scrolling), before, peak, peak / before);
    std::fflush(stdout);
    core::ProviderScope::setRoot(nullptr);
    bloc->close();
}

} // namespace

int main(int argc, char** argv)
{
    return runBenchmark(argc, argv, "bench_portfolio", dashboardCase);
}
