// The signed-in user's portfolios: loading, creating, changing, publishing, archiving and
// deleting them, and changing their galleries.
//
// - Requests that change one portfolio (update, delete, publish, archive and the gallery
//   changes) run one after another per portfolio id; each builds on the portfolios as they
//   stand when it starts.
// - When a request has ended, its sender hears of it through requestFinished(), also when the
//   state it ended with equalled the current one and was not published again.
// - From its first event on, the container follows the signed-in user: when nobody or another
//   user signs in, it forgets the portfolios, goes back to `initial` and drops the results of
//   the requests that started before.
#pragma once

#include "core/bloc/bloc.h"
#include "core/bloc/view_context.h"
#include "core/errors/failures.h"
#include "core/services/signed_in_user_service.h"
#include "core/utils/keyed_serial_queue.h"
#include "core/utils/retry.h"
#include "features/portfolio/domain/usecases/archive_portfolio_usecase.h"
#include "features/portfolio/domain/usecases/create_portfolio_usecase.h"
#include "features/portfolio/domain/usecases/delete_portfolio_usecase.h"
#include "features/portfolio/domain/usecases/duplicate_portfolio_usecase.h"
#include "features/portfolio/domain/usecases/get_portfolios_usecase.h"
#include "features/portfolio/domain/usecases/publish_portfolio_usecase.h"
#include "features/portfolio/domain/usecases/update_portfolio_usecase.h"
#include "features/portfolio/presentation/bloc/portfolio_management_event.h"
#include "features/portfolio/presentation/bloc/portfolio_management_state.h"

#include <functional>
#include <memory>
#include <optional>

namespace kv::portfolio {

class PortfolioManagementBloc : public core::Bloc<PortfolioManagementEvent, PortfolioManagementState> {
    Q_OBJECT
public:
    PortfolioManagementBloc(std::shared_ptr<GetPortfoliosUseCase> getPortfolios,
                            std::shared_ptr<CreatePortfolioUseCase> createPortfolio,
                            std::shared_ptr<UpdatePortfolioUseCase> updatePortfolio,
                            std::shared_ptr<DeletePortfolioUseCase> deletePortfolio,
                            std::shared_ptr<PublishPortfolioUseCase> publishPortfolio,
                            std::shared_ptr<ArchivePortfolioUseCase> archivePortfolio,
                            std::shared_ptr<DuplicatePortfolioUseCase> duplicatePortfolio,
                            std::shared_ptr<const core::SignedInUserService> signedInUser,
                            core::RetryPolicy retryPolicy = {});

    // The portfolio cache: what the latest state that carries portfolios carries.
    const PortfolioList& portfolios() const { return m_cache; }

Q_SIGNALS:
    // A request has ended. `sender` is its event's context; `outcome` the state it ended with,
    // or, when a sign-out dropped its result, the container's state at that moment.
    void requestFinished(const kv::core::ViewContext& sender, const kv::portfolio::PortfolioManagementState& outcome);

private:
    class Run;
    // A handler's body: its outcome, or none when its result no longer counts.
    using Outcome = std::optional<PortfolioManagementState>;
    template <class Case>
    using Body = QCoro::Task<Outcome> (PortfolioManagementBloc::*)(Case, Run&);

    template <class Case>
    void onRequest(Body<Case> body);
    template <class Case>
    QCoro::Task<void> serve(Case event, Emitter& emit, Body<Case> body);

    QCoro::Task<Outcome> loadPortfolios(LoadPortfolios event, Run& run);
    QCoro::Task<Outcome> createPortfolio(CreatePortfolio event, Run& run);
    QCoro::Task<Outcome> updatePortfolio(UpdatePortfolio event, Run& run);
    QCoro::Task<Outcome> deletePortfolio(DeletePortfolio event, Run& run);
    QCoro::Task<Outcome> publishPortfolio(PublishPortfolio event, Run& run);
    QCoro::Task<Outcome> archivePortfolio(ArchivePortfolio event, Run& run);
    QCoro::Task<Outcome> addGalleryItem(AddGalleryItem event, Run& run);
    QCoro::Task<Outcome> updateGalleryItem(UpdateGalleryItem event, Run& run);
    QCoro::Task<Outcome> deleteGalleryItem(DeleteGalleryItem event, Run& run);

    // Publishing and archiving: the portfolio as the store returns it replaces the cached one.
    template <class InProgress, class Changed, class Failed, class UseCase>
    QCoro::Task<Outcome> changeStatus(std::shared_ptr<UseCase> useCase, QString portfolioId, QString operation,
                                      const char* logLead, Run& run);
    // Applies `edit` to the cached portfolio's gallery and stores the result.
    QCoro::Task<Outcome> changeGallery(QString portfolioId, std::function<void(QList<PortfolioGalleryItem>&)> edit,
                                       PortfolioManagementState inProgress, QString operation, const char* logLead,
                                       Run& run);
    // Stores a changed version of one portfolio, as updates and the gallery changes do.
    template <class Failed>
    QCoro::Task<Outcome> storeChangedPortfolio(PortfolioEntity changed, PortfolioManagementState inProgress,
                                               QString label, QString operation, Run& run);
    template <class Value>
    struct StoreCall;
    // Makes the call for the signed-in user: a `Failed` state while nobody is signed in, the
    // handleError() state for a failure the store reports, else what `call.stored` makes.
    template <class Failed, class Value>
    QCoro::Task<Outcome> callStore(StoreCall<Value> call, Run& run);
    // The outcome of a request that threw: logged, and a `Failed` state saying "Failed to
    // <operation> portfolio. Please try again." while its result still counts.
    template <class Failed>
    Outcome thrown(const char* logLead, const QString& operation, const Run& run) const;

    std::optional<QString> currentUserId() const;
    // `failed` with "Server error: " and the message of a server failure, else "Failed to
    // <operation> portfolio. Please try again.".
    PortfolioManagementState handleError(const core::FailurePtr& failure, const QString& operation) const;
    const PortfolioEntity* cached(const QString& portfolioId) const;
    void replaceCached(const QString& portfolioId, const PortfolioEntity& portfolio);

    void followSignedInUser();
    void signedInUserChanged();
    void announceFinished(const core::ViewContext& sender, const PortfolioManagementState& outcome);

    std::shared_ptr<GetPortfoliosUseCase> m_getPortfolios;
    std::shared_ptr<CreatePortfolioUseCase> m_createPortfolio;
    std::shared_ptr<UpdatePortfolioUseCase> m_updatePortfolio;
    std::shared_ptr<DeletePortfolioUseCase> m_deletePortfolio;
    std::shared_ptr<PublishPortfolioUseCase> m_publishPortfolio;
    std::shared_ptr<ArchivePortfolioUseCase> m_archivePortfolio;
    std::shared_ptr<DuplicatePortfolioUseCase> m_duplicatePortfolio;
    std::shared_ptr<const core::SignedInUserService> m_signedInUser;
    core::RetryPolicy m_retryPolicy;

    PortfolioList m_cache;
    core::KeyedSerialQueue m_portfolioWrites{core::KeyedSerialQueue::WhenDestroyed::dropWaitingTasks};
    // Advanced when the signed-in user changes: requests of an earlier user no longer count.
    core::Generation m_userSessions;
    bool m_followingUser = false;
    // Whose portfolios the cache holds.
    std::optional<QString> m_cacheOwner;
};

} // namespace kv::portfolio
