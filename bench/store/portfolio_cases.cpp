/*
 * Times the portfolio container against bare calls on the same stored documents, first for a
 * listing and then for an update. It stores one user and 50 portfolios of 500 gallery images, then
 * builds the container on the feature's own repository and data source. Container requests go
 * through finish(), which turns the answering signal into a value to await, so the runs follow one
 * another. The update case takes its portfolio from the last listing, so the listing has to come
 * first and be complete.
 */
#include "portfolio_cases.h"

#include "core/cloud/firestore.h"
#include "core/cloud/value_fields.h"
#include "core/models/collection_names.h"
#include "core/models/user_model.h"
#include "core/services/signed_in_user_service.h"
#include "features/portfolio/data/datasources/portfolio_remote_data_source.h"
#include "features/portfolio/data/repositories/portfolio_repository_impl.h"
#include "features/portfolio/presentation/bloc/portfolio_management_bloc.h"

#include <QCoroSignal>

#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace kv::cloud;

namespace kv::bench {

namespace {

// A portfolio of `items` gallery images and a few of everything else.
portfolio::PortfolioEntity benchPortfolio(const QString& id, int items, core::DateTime at)
{
    using namespace kv::portfolio;
    QList<PortfolioGalleryItem> gallery;
    gallery.reserve(items);
    // Item 123 gets an id ending in 12_3. Every third item has a title, 167 of 500, so both
    // present and absent optional values occur. Creation times lie 1 ms apart, which puts item 499
    // at 499 ms after `at`.
    for (int i = 0; i < items; ++i)
        gallery.append(PortfolioGalleryItem{
            .id = QStringLiteral("1714572202%1_%2").arg(i / 10).arg(i % 10), .portfolioId = id,
            .imageUrl = QStringLiteral("http://127.0.0.1:47615/v0/b/bench/o/portfolios%2Fu%2F%1%2Fgallery%2Fgallery_%2.jpg"
                                       "?alt=media&token=0f3c2b8e-5d1a-4c7e-9b2f-%3")
                            .arg(id).arg(i).arg(i, 12, 10, QLatin1Char('0')),
            .title = i % 3 == 0 ? std::optional<QString>(QStringLiteral("Frame %1").arg(i)) : std::nullopt,
            .description = std::nullopt, .category = QStringLiteral("Wedding"), .order = i,
            .createdAt = core::DateTime::fromMicrosecondsSinceEpoch(at.microsecondsSinceEpoch() + i * 1000)});
    // Projects, services, testimonials and social links stay empty, so the gallery makes up nearly
    // all of the document.
    return PortfolioEntity{
        .id = id, .name = QStringLiteral("Portfolio ") + id, .description = QStringLiteral("Weddings and portraits"),
        .profileImageUrl = std::nullopt, .logoUrl = std::nullopt,
        .contactInfo = ContactInfo{.email = QStringLiteral("studio@bench.test"), .phone = std::nullopt,
                                   .website = std::nullopt, .address = std::nullopt, .city = QStringLiteral("Porto"),
                                   .state = std::nullopt, .country = std::nullopt, .postalCode = std::nullopt},
        .galleries = makeList(std::move(gallery)), .projects = makeList<PortfolioProject>({}),
        .services = makeList<PortfolioService>({}), .testimonials = makeList<PortfolioTestimonial>({}),
        .socialLinks = makeList<SocialLink>({}),
        .theme = PortfolioTheme{.id = QString(), .portfolioId = id, .layout = PortfolioLayout::grid,
                                .colorScheme = PortfolioColorScheme::dark, .customPrimaryColor = std::nullopt,
                                .customSecondaryColor = std::nullopt, .fontFamily = std::nullopt, .fontSize = 16.0,
                                .showLogo = true, .showContactInfo = true, .showSocialLinks = true, .createdAt = at,
                                .updatedAt = at},
        .status = PortfolioStatus::published, .createdAt = at, .updatedAt = at};
}

// Sends one request to the container and waits until it has finished.
QCoro::Task<portfolio::PortfolioManagementState> finish(portfolio::PortfolioManagementBloc* bloc,
                                                        portfolio::PortfolioManagementEvent event)
{
    // Listening starts before the event is added, so an answer given during add() is not missed.
    // The first signal to arrive is taken whichever request it belongs to, so callers must have
    // one request under way at a time.
    auto finished = qCoro(bloc, &portfolio::PortfolioManagementBloc::requestFinished);
    bloc->add(std::move(event));
    const auto [sender, outcome] = co_await std::move(finished);
    co_return outcome;
}

} // namespace

// The meter is borrowed and has to outlive the task. It is started three times: for the bare
// queries, for the listings and for the updates.
QCoro::Task<void> portfolioCases(StallMeter* stalls)
{
    using namespace kv::portfolio;
    const QString userId = QStringLiteral("1714572202000");
    co_await Firestore::instance().collection(core::collections::users).doc(userId).set(
        core::UserModel(core::UserFields{.id = userId, .displayName = QStringLiteral("Bench")}).toMap());
    const core::DateTime at = core::DateTime::now();
    for (int i = 0; i < 50; ++i) {
        // Zero-padded to six digits, so that the ids sort as text in the order they were made:
        // number 25 becomes benchportfolio000025.
        const QString id = QStringLiteral("benchportfolio%1").arg(i, 6, 10, QLatin1Char('0'));
        Fields fields = benchPortfolio(id, 500, at).toMap();
        // The owner is appended to the entity's own fields because the query `mine` below selects
        // the documents by it.
        fields.emplace_back(Value("userId"), Value(userId));
        co_await Firestore::instance().collection(core::collections::portfolios).doc(id).set(std::move(fields));
    }

    // The container gets a user service filled in by hand with just an id, so this case needs no
    // sign-up or login.
    auto signedIn = std::make_shared<core::SignedInUserService>();
    signedIn->setUser(core::UserModel(core::UserFields{.id = userId}));
    auto repository = std::make_shared<PortfolioRepositoryImpl>(
        std::make_shared<PortfolioRemoteDataSourceImpl>(Firestore::instance()));
    PortfolioManagementBloc bloc(
        std::make_shared<GetPortfoliosUseCase>(repository), std::make_shared<CreatePortfolioUseCase>(repository),
        std::make_shared<UpdatePortfolioUseCase>(repository), std::make_shared<DeletePortfolioUseCase>(repository),
        std::make_shared<PublishPortfolioUseCase>(repository), std::make_shared<ArchivePortfolioUseCase>(repository),
        std::make_shared<DuplicatePortfolioUseCase>(), signedIn);
    const Query mine = Firestore::instance().collection(core::collections::portfolios).where(
        QStringLiteral("userId"), Value(userId));

    std::vector<double> lists, bareLists, listCpu, bareCpu;
    // Every loaded state is kept: the last one is checked and supplies the portfolio to update,
    // and the first two are compared. Freeing them therefore falls outside the listing times.
    std::vector<PortfolioManagementState> loaded;
    stalls->start();
    for (int run = 0; run < 11; ++run) {
        QElapsedTimer t;
        t.start();
        {
            // The inner block ends the snapshot's life before the clock is read, so releasing it
            // counts in the bare time.
            const QuerySnapshot bare = co_await mine.get();
        }
        bareLists.push_back(msSince(t));
    }
    // Read before the meter starts again, since start() clears the worst gap and the listings
    // would otherwise wipe the bare queries' figure.
    const double bareStall = stalls->stopMs();
    stalls->start();
    for (int run = 0; run < 11; ++run) {
        QElapsedTimer t;
        t.start();
        loaded.push_back(co_await finish(&bloc, LoadPortfolios{}));
        lists.push_back(msSince(t));
    }
    const double listStall = stalls->stopMs();
    // The UI thread's own work, measured without the stall meter's beat, which costs it time too.
    for (int run = 0; run < 5; ++run) {
        // Bare query and listing take turns here, each with its own start reading. The figure
        // covers whatever the UI thread runs during the awaits, but not the work of other threads.
        double cpu = threadCpuMs();
        {
            const QuerySnapshot bare = co_await mine.get();
        }
        bareCpu.push_back(threadCpuMs() - cpu);
        cpu = threadCpuMs();
        co_await finish(&bloc, LoadPortfolios{});
        listCpu.push_back(threadCpuMs() - cpu);
    }
    // Points into `loaded`, which must not grow from here on while `last` is in use. It is null
    // when the final state is something other than a loaded list.
    const auto* last = std::get_if<PortfoliosLoaded>(&loaded.back());
    // Without this check a failed or short listing would be reported as a fast one. It looks at
    // the last run, and at the gallery of its first portfolio.
    if (!last || last->portfolios.size() != 50 || itemsOf(last->portfolios[0].galleries).size() != 500)
        throw std::runtime_error("portfolio listing came back incomplete");
    // Two loads of the same documents: equal portfolios in other lists, compared one by one.
    QElapsedTimer compare;
    compare.start();
    const bool same = loaded[0] == loaded[1];
    const double compareUs = double(compare.nsecsElapsed()) / 1e3;
    // With 11 runs the median is the sixth smallest value, with 5 runs the third. A listing median
    // of 30 ms over a bare 20 ms would print a ratio of 1.50.
    std::printf("portfolio list, 50 portfolios of 500 gallery items: median %.1f ms, bare query median %.1f ms, "
                "ratio %.2f (11 runs); UI-thread time median %.1f ms, bare query's %.1f ms (5 runs); longest UI stall %.1f ms "
                "(aim < 50 ms), bare query's %.1f ms; comparing two loaded states %.1f us (%s)\n",
                median(lists), median(bareLists), median(lists) / median(bareLists), median(listCpu), median(bareCpu),
                listStall, bareStall, compareUs, same ? "equal" : "unequal");

    std::vector<double> updates, bareWrites;
    // A copy, so that renaming it leaves the loaded state as it was.
    PortfolioEntity changed = last->portfolios[25];
    stalls->start();
    for (int run = 0; run < 11; ++run) {
        // A new name for each run makes every update carry a real change.
        changed.name = QStringLiteral("Renamed %1").arg(run);
        QElapsedTimer t;
        t.start();
        const PortfolioManagementState outcome = co_await finish(&bloc, UpdatePortfolio{{}, changed, std::nullopt});
        updates.push_back(msSince(t));
        if (!std::holds_alternative<PortfolioUpdated>(outcome))
            throw std::runtime_error("portfolio update failed: " + core::toText(outcome).toStdString());
        // The reference writes the same portfolio the update has just sent, with the owner
        // appended as when the documents were first stored.
        Fields fields = changed.toMap();
        fields.emplace_back(Value("userId"), Value(userId));
        // Restarted only after the fields are built, so the bare time holds the write alone, while
        // the update's time spans the whole way through the container.
        t.restart();
        co_await Firestore::instance().collection(core::collections::portfolios).doc(changed.id).set(std::move(fields));
        bareWrites.push_back(msSince(t));
    }
    // The meter ran through the whole loop, so this stall figure covers the updates and the bare
    // writes together.
    std::printf("portfolio update of one of them: median %.1f ms, bare write median %.1f ms, ratio %.2f (11 runs), "
                "longest UI stall %.1f ms (aim < 50 ms)\n",
                median(updates), median(bareWrites), median(updates) / median(bareWrites), stalls->stopMs());
    bloc.close();
}

} // namespace kv::bench
