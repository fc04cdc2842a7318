// The portfolio container over the real repository (with gates), a signed-in user service of
// its own, and a record of every published state and finish notice.
#pragma once

#include "portfolio_fixture.h"
#include "virtual_clock.h"

#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace kv::test {

class PortfolioBlocTest : public PortfolioTest {
protected:
    using State = portfolio::PortfolioManagementState;

    // The sender is a bare pointer that the tests compare and do not own; it is null when the
    // context holds no widget at that moment.
    struct Notice {
        QWidget* sender;
        State outcome;
    };

    void SetUp() override { makeBloc({}); }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so seen and notices go before bloc, whose
        // callbacks write to them. The container is therefore closed here, while both still exist.
        bloc->close();
        clock.drain();
    }

    // SetUp calls this with the default policy, and a test may call it again for another one. The
    // repository is new each time, so gates and counters set earlier are lost, while the data
    // source and the signed-in user carry over.
    void makeBloc(core::RetryPolicy policy)
    {
        using namespace kv::portfolio;
        if (bloc)
            bloc->close();
        repository = std::make_shared<GatedPortfolioRepository>(std::make_shared<PortfolioRepositoryImpl>(dataSource));
        bloc = std::make_shared<PortfolioManagementBloc>(
            std::make_shared<GetPortfoliosUseCase>(repository), std::make_shared<CreatePortfolioUseCase>(repository),
            std::make_shared<UpdatePortfolioUseCase>(repository), std::make_shared<DeletePortfolioUseCase>(repository),
            std::make_shared<PublishPortfolioUseCase>(repository), std::make_shared<ArchivePortfolioUseCase>(repository),
            std::make_shared<DuplicatePortfolioUseCase>(), signedInUser, std::move(policy));
        // Both records are emptied before the callbacks are attached, so they hold only what the
        // new container reports.
        seen.clear();
        notices.clear();
        bloc->listen([this](const State& s) { seen.push_back(s); });
        // With the container as the connection's context object too, the connection ends when the
        // container is destroyed.
        QObject::connect(bloc.get(), &PortfolioManagementBloc::requestFinished, bloc.get(),
                         [this](const core::ViewContext& from, const State& outcome) {
                             notices.push_back({from.widget.data(), outcome});
                         });
    }

    // A time limit and waits on the virtual clock.
    core::RetryPolicy virtualTime() { return core::RetryPolicy{.sleep = clock.sleep()}; }

    QString signIn()
    {
        const QString userId = makeUser();
        signedInUser->setUser(core::UserModel(core::UserFields{.id = userId}));
        return userId;
    }

    // Sends the event from `sender` and waits for its finish notice; answers the outcome.
    State request(portfolio::PortfolioManagementEvent event)
    {
        // The count taken before sending marks where the answer will land. With another request
        // still under way, the first new notice could belong to that one, so tests with
        // overlapping requests use add and wait for themselves.
        const size_t before = notices.size();
        bloc->add(std::move(event));
        EXPECT_TRUE(waitFor([&] { return notices.size() > before; }));
        return notices.size() > before ? notices[before].outcome : State{};
    }

    // Loads the user's portfolios into the container.
    portfolio::PortfolioList load()
    {
        const State outcome = request(portfolio::LoadPortfolios{context()});
        const auto* loaded = std::get_if<portfolio::PortfoliosLoaded>(&outcome);
        EXPECT_NE(loaded, nullptr) << core::toText(outcome).toStdString();
        return loaded ? loaded->portfolios : portfolio::PortfolioList{};
    }

    core::ViewContext context() { return core::ViewContext{&sender}; }

    template <class Case>
    int countSeen() const
    {
        return int(std::count_if(seen.begin(), seen.end(), [](const State& s) { return std::holds_alternative<Case>(s); }));
    }
    // For "PortfolioManagementState.loadPortfoliosFailed(message: ...)" this gives
    // "loadPortfoliosFailed". The text is cut at the parenthesis first, so dots inside a message
    // do not matter.
    QStringList caseNames(size_t from = 0) const
    {
        QStringList names;
        for (size_t i = from; i < seen.size(); ++i)
            names << core::toText(seen[i]).section(QLatin1Char('('), 0, 0).section(QLatin1Char('.'), 1);
        return names;
    }
    static QStringList idsOf(const portfolio::PortfolioList& portfolios)
    {
        QStringList ids;
        for (const auto& p : portfolios)
            ids << p.id;
        return ids;
    }

    // Declared before bloc so that it outlives the container, whose policy may hold this clock's
    // sleep function.
    VirtualClock clock;
    QWidget sender;
    std::shared_ptr<core::SignedInUserService> signedInUser = std::make_shared<core::SignedInUserService>();
    std::shared_ptr<GatedPortfolioRepository> repository;
    std::shared_ptr<portfolio::PortfolioManagementBloc> bloc;
    std::vector<State> seen;
    std::vector<Notice> notices;
};

} // namespace kv::test
