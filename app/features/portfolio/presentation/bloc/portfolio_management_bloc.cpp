/*
 * Turns portfolio requests into coroutines whose result becomes a state and then an announcement
 * to the sender. serve() takes a request through its body, in the portfolio's turn when the event
 * names an existing portfolio; the bodies check and build the data, and callStore() makes the call
 * for changes and takes the answer into the cache. Requests share m_cache and change it only after
 * the store has answered with success, so a failed request leaves it as it was. Once the store has
 * answered, Run::counts() is asked before the cache is touched, because the user may have changed
 * meanwhile.
 */
#include "features/portfolio/presentation/bloc/portfolio_management_bloc.h"

#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "features/portfolio/domain/portfolio_rules.h"

#include <QMetaObject>

#include <exception>
#include <functional>
#include <stdexcept>

namespace kv::portfolio {
namespace {

const QString kNotSignedIn = QStringLiteral("User not authenticated");

// Call it from a catch block: the text comes from the exception in flight, and
// std::current_exception() is null elsewhere.
void logCaught(const char* lead)
{
    qCWarning(lcPortfolio).noquote() << QString::fromLatin1(lead) + core::errorText(std::current_exception());
}

// The item's position in the gallery, or -1.
qsizetype positionOf(const QList<PortfolioGalleryItem>& gallery, const QString& itemId)
{
    for (qsizetype i = 0; i < gallery.size(); ++i) {
        if (gallery[i].id == itemId)
            return i;
    }
    return -1;
}

// Throws for the -1 of positionOf() as well as for a position past the end: with 3 items, 0 to 2
// pass and 3 does not. The catch in changeGallery() takes it, before anything is stored.
void requireInGallery(qsizetype position, const QList<PortfolioGalleryItem>& gallery)
{
    if (position < 0 || position >= gallery.size())
        throw std::out_of_range(QStringLiteral("position %1 lies outside a gallery of %2 items")
                                    .arg(position)
                                    .arg(gallery.size())
                                    .toStdString());
}

// The portfolio that a request changes; requests that change one portfolio run in its turn.
const QString& changedPortfolioId(const UpdatePortfolio& event) { return event.portfolio.id; }
// Having an overload here is what puts an event in the queue: serve() tests for one at compile
// time, so loading and creating, which have none, run at once.
const QString& changedPortfolioId(const DeletePortfolio& event) { return event.portfolioId; }
const QString& changedPortfolioId(const PublishPortfolio& event) { return event.portfolioId; }
const QString& changedPortfolioId(const ArchivePortfolio& event) { return event.portfolioId; }
const QString& changedPortfolioId(const AddGalleryItem& event) { return event.portfolioId; }
const QString& changedPortfolioId(const UpdateGalleryItem& event) { return event.portfolioId; }
const QString& changedPortfolioId(const DeleteGalleryItem& event) { return event.portfolioId; }

// Stands in for the body when a request's turn comes after its result has stopped counting: no
// store call is made, and serve() goes on with an empty outcome.
QCoro::Task<std::optional<PortfolioManagementState>> dropped()
{
    co_return std::nullopt;
}

} // namespace

// One handled event: publishes its states only while its result still counts.
class PortfolioManagementBloc::Run {
public:
    Run(PortfolioManagementBloc* bloc, Emitter& emit)
        : m_emit(emit)
        , m_session(bloc, bloc->m_userSessions)
    {
    }

    // The container is still open and no other user has signed in since the event arrived.
    bool counts() const { return !m_emit.isDone() && m_session.stillCurrent(); }
    void show(PortfolioManagementState state) const
    {
        if (counts())
            m_emit(std::move(state));
    }

private:
    Emitter& m_emit;
    // Made when serve() starts, so a user change while the request still waits for its turn is
    // noticed too.
    core::AsyncGuard m_session;
};

// One call to the store that a request makes for the signed-in user.
template <class Value>
struct PortfolioManagementBloc::StoreCall {
    std::function<QCoro::Task<core::Result<Value>>(const QString& userId)> call;
    // Names the call in the retry's log lines.
    QString label;
    // What handleError() says failed.
    QString operation;
    // Shown once the user is known.
    std::optional<PortfolioManagementState> inProgress;
    // Takes the stored value into the cache and makes the outcome.
    std::function<PortfolioManagementState(const Value&)> stored;
};

PortfolioManagementBloc::PortfolioManagementBloc(std::shared_ptr<GetPortfoliosUseCase> getPortfolios,
                                                 std::shared_ptr<CreatePortfolioUseCase> createPortfolio,
                                                 std::shared_ptr<UpdatePortfolioUseCase> updatePortfolio,
                                                 std::shared_ptr<DeletePortfolioUseCase> deletePortfolio,
                                                 std::shared_ptr<PublishPortfolioUseCase> publishPortfolio,
                                                 std::shared_ptr<ArchivePortfolioUseCase> archivePortfolio,
                                                 std::shared_ptr<DuplicatePortfolioUseCase> duplicatePortfolio,
                                                 std::shared_ptr<const core::SignedInUserService> signedInUser,
                                                 core::RetryPolicy retryPolicy)
    : Bloc(PortfolioInitial{})
    , m_getPortfolios(std::move(getPortfolios))
    , m_createPortfolio(std::move(createPortfolio))
    , m_updatePortfolio(std::move(updatePortfolio))
    , m_deletePortfolio(std::move(deletePortfolio))
    , m_publishPortfolio(std::move(publishPortfolio))
    , m_archivePortfolio(std::move(archivePortfolio))
    , m_duplicatePortfolio(std::move(duplicatePortfolio))
    , m_signedInUser(std::move(signedInUser))
    , m_retryPolicy(std::move(retryPolicy))
{
    onRequest(&PortfolioManagementBloc::loadPortfolios);
    onRequest(&PortfolioManagementBloc::createPortfolio);
    onRequest(&PortfolioManagementBloc::updatePortfolio);
    onRequest(&PortfolioManagementBloc::deletePortfolio);
    onRequest(&PortfolioManagementBloc::publishPortfolio);
    onRequest(&PortfolioManagementBloc::archivePortfolio);
    onRequest(&PortfolioManagementBloc::addGalleryItem);
    onRequest(&PortfolioManagementBloc::updateGalleryItem);
    onRequest(&PortfolioManagementBloc::deleteGalleryItem);
}

template <class Case>
void PortfolioManagementBloc::onRequest(Body<Case> body)
{
    on<Case>([this, body](Case event, Emitter& emit) { return serve<Case>(std::move(event), emit, body); });
}

template <class Case>
QCoro::Task<void> PortfolioManagementBloc::serve(Case event, Emitter& emit, Body<Case> body)
{
    // Comes before the Run is made: the first event has to record whose cache this is and connect
    // to user changes, or a change during that request would go unnoticed.
    followSignedInUser();
    const core::ViewContext sender = event.context;
    Run run(this, emit);
    Outcome outcome;
    if constexpr (requires { changedPortfolioId(event); }) {
        // In the portfolio's turn, building on the portfolios as they stand when the turn comes.
        const QString portfolioId = changedPortfolioId(event);
        try {
            // Whether the request still counts is asked when its turn comes, not when it is
            // queued, so one whose user has left meanwhile ends without a store call. The event is
            // copied into the task because it must last until then; `run` lives in this frame,
            // which waits here for the task.
            outcome = co_await m_portfolioWrites.run(portfolioId, [this, body, event, &run] {
                return run.counts() ? (this->*body)(event, run) : dropped();
            });
        } catch (const core::KeyedQueueOwnerGone&) {
            co_return; // the container is gone: nobody to tell
        }
    } else {
        outcome = co_await (this->*body)(std::move(event), run);
    }
    if (emit.isDone())
        co_return;
    if (outcome && run.counts()) {
        emit(*outcome);
        announceFinished(sender, *outcome);
    } else {
        // The result was dropped, for instance after a sign-out. The sender still hears of the
        // end, with the state as it stands now, so it can stop waiting.
        announceFinished(sender, state());
    }
}

QCoro::Task<PortfolioManagementBloc::Outcome> PortfolioManagementBloc::loadPortfolios(LoadPortfolios, Run& run)
{
    run.show(LoadingPortfolios{});
    const std::optional<QString> userId = currentUserId();
    if (!userId)
        co_return LoadPortfoliosFailed{kNotSignedIn};
    try {
        // The call may be made more than once by the retry, so it holds its own copies of the use
        // case and the user id.
        const core::Result<PortfolioList> result = co_await core::executeWithTimeoutAndRetry<core::Result<PortfolioList>>(
            [useCase = m_getPortfolios, id = *userId] { return useCase->call(id); }, QStringLiteral("load portfolios"),
            m_retryPolicy);
        // Checked before the cache is touched: after a user change the cache belongs to the next
        // user, and a late answer would fill it with the earlier user's portfolios.
        if (!run.counts())
            co_return std::nullopt;
        if (result.isFailure())
            co_return handleError(result.failure(), QStringLiteral("load"));
        m_cache = result.value();
        co_return PortfoliosLoaded{m_cache};
    } catch (...) {
        logCaught("Error loading portfolios: ");
        if (!run.counts())
            co_return std::nullopt;
        co_return LoadPortfoliosFailed{QStringLiteral("Failed to load portfolios. Please check your connection.")};
    }
}

QCoro::Task<PortfolioManagementBloc::Outcome> PortfolioManagementBloc::createPortfolio(CreatePortfolio event, Run& run)
{
    try {
        PortfolioEntity portfolio = std::move(event.portfolio);
        // Fixed before the first attempt: a retry after a time-out finds the same document.
        if (portfolio.id.isEmpty())
            portfolio.id = m_createPortfolio->newPortfolioId();
        qCInfo(lcPortfolio).noquote() << "Creating portfolio: " + portfolio.id;
        // A refusal ends the request here: nothing is sent, and CreatingPortfolio is not shown,
        // because callStore() is what shows it.
        if (const auto refusal = validatePortfolio(portfolio))
            co_return PortfolioValidationError{refusal->field, refusal->message, m_cache};
        // Awaited here rather than returned as a task, so that an exception from the store call is
        // thrown inside this try block.
        co_return co_await callStore<CreatePortfolioFailed, PortfolioEntity>(
            {.call = [useCase = m_createPortfolio, portfolio](const QString& userId) {
                 return useCase->call(userId, portfolio);
             },
             .label = QStringLiteral("create portfolio"),
             .operation = QStringLiteral("create"),
             .inProgress = CreatingPortfolio{},
             .stored = [this](const PortfolioEntity& created) -> PortfolioManagementState {
                 // The new portfolio goes first: with A and B cached, creating C leaves C, A, B.
                 // The cache is read after the store has answered, so changes other requests made
                 // meanwhile are kept.
                 PortfolioList portfolios;
                 portfolios.reserve(m_cache.size() + 1);
                 portfolios.append(created);
                 portfolios.append(m_cache);
                 m_cache = portfolios;
                 return PortfolioCreated{created, m_cache};
             }},
            run);
    } catch (...) {
        co_return thrown<CreatePortfolioFailed>("Error creating portfolio: ", QStringLiteral("create"), run);
    }
}

QCoro::Task<PortfolioManagementBloc::Outcome> PortfolioManagementBloc::updatePortfolio(UpdatePortfolio event, Run& run)
{
    try {
        PortfolioEntity portfolio = event.portfolio;
        // With `changes`, the cached version is the base, so what earlier requests of this
        // portfolio stored is built upon. Without them, or when the portfolio is not cached, the
        // event's own version is sent whole.
        if (event.changes) {
            if (const PortfolioEntity* latest = cached(portfolio.id))
                portfolio = event.changes->applied(*latest, event.portfolio);
        }
        if (const auto refusal = validatePortfolio(portfolio))
            co_return PortfolioValidationError{refusal->field, refusal->message, m_cache};
        co_return co_await storeChangedPortfolio<UpdatePortfolioFailed>(std::move(portfolio), UpdatingPortfolio{},
                                                                        QStringLiteral("update portfolio"),
                                                                        QStringLiteral("update"), run);
    } catch (...) {
        co_return thrown<UpdatePortfolioFailed>("Error updating portfolio: ", QStringLiteral("update"), run);
    }
}

QCoro::Task<PortfolioManagementBloc::Outcome> PortfolioManagementBloc::deletePortfolio(DeletePortfolio event, Run& run)
{
    try {
        // Shown before callStore() looks up the user, unlike in create and update, which pass
        // their state along as inProgress and so show none while nobody is signed in.
        run.show(DeletingPortfolio{});
        co_return co_await callStore<DeletePortfolioFailed, core::Unit>(
            {.call = [useCase = m_deletePortfolio, portfolioId = event.portfolioId](const QString& userId) {
                 return useCase->call(userId, portfolioId);
             },
             .label = QStringLiteral("delete portfolio"),
             .operation = QStringLiteral("delete"),
             .stored = [this, portfolioId = event.portfolioId](const core::Unit&) -> PortfolioManagementState {
                 PortfolioList portfolios = m_cache;
                 portfolios.removeIf([&](const PortfolioEntity& p) { return p.id == portfolioId; });
                 m_cache = portfolios;
                 return PortfolioDeleted{m_cache};
             }},
            run);
    } catch (...) {
        co_return thrown<DeletePortfolioFailed>("Error deleting portfolio: ", QStringLiteral("delete"), run);
    }
}

QCoro::Task<PortfolioManagementBloc::Outcome> PortfolioManagementBloc::publishPortfolio(PublishPortfolio event,
                                                                                       Run& run)
{
    // This is a plain function, not a coroutine: the id is moved into a by-value parameter of
    // changeStatus(), so the task does not refer to `event` after the return. changeStatus() has
    // the try block.
    return changeStatus<PublishingPortfolio, PortfolioPublished, PublishPortfolioFailed>(
        m_publishPortfolio, std::move(event.portfolioId), QStringLiteral("publish"), "Error publishing portfolio: ", run);
}

QCoro::Task<PortfolioManagementBloc::Outcome> PortfolioManagementBloc::archivePortfolio(ArchivePortfolio event,
                                                                                       Run& run)
{
    return changeStatus<ArchivingPortfolio, PortfolioArchived, ArchivePortfolioFailed>(
        m_archivePortfolio, std::move(event.portfolioId), QStringLiteral("archive"), "Error archiving portfolio: ", run);
}

template <class InProgress, class Changed, class Failed, class UseCase>
QCoro::Task<PortfolioManagementBloc::Outcome>
PortfolioManagementBloc::changeStatus(std::shared_ptr<UseCase> useCase, QString portfolioId, QString operation,
                                      const char* logLead, Run& run)
{
    try {
        run.show(InProgress{});
        co_return co_await callStore<Failed, PortfolioEntity>(
            {.call = [useCase, portfolioId](const QString& userId) { return useCase->call(userId, portfolioId); },
             .label = operation + QStringLiteral(" portfolio"),
             .operation = operation,
             .stored = [this, portfolioId](const PortfolioEntity& changed) -> PortfolioManagementState {
                 // When the id is not cached the list stays as it is, but the outcome still
                 // carries the changed portfolio.
                 replaceCached(portfolioId, changed);
                 return Changed{changed, m_cache};
             }},
            run);
    } catch (...) {
        co_return thrown<Failed>(logLead, operation, run);
    }
}

QCoro::Task<PortfolioManagementBloc::Outcome> PortfolioManagementBloc::addGalleryItem(AddGalleryItem event, Run& run)
{
    // The items go behind whatever the gallery holds when the turn comes: a gallery of 2 with an
    // add of 3 is sent to the store as 5.
    return changeGallery(
        std::move(event.portfolioId),
        [items = std::move(event.galleryItems)](QList<PortfolioGalleryItem>& gallery) { gallery.append(items); },
        AddingGalleryItems{}, QStringLiteral("add gallery item"), "Error adding gallery item: ", run);
}

QCoro::Task<PortfolioManagementBloc::Outcome> PortfolioManagementBloc::updateGalleryItem(UpdateGalleryItem event,
                                                                                        Run& run)
{
    return changeGallery(
        std::move(event.portfolioId),
        [item = std::move(event.galleryItem), index = event.index](QList<PortfolioGalleryItem>& gallery) {
            // The item may have moved since the sender counted its position.
            qsizetype position = positionOf(gallery, item.id);
            // The sender's index counts only when the id is not found: an item that now stands at
            // 2 is replaced there even if the sender said 1.
            if (position < 0)
                position = index;
            requireInGallery(position, gallery);
            gallery[position] = item;
        },
        UpdatingGalleryItem{}, QStringLiteral("update gallery item"), "Error updating gallery item: ", run);
}

QCoro::Task<PortfolioManagementBloc::Outcome> PortfolioManagementBloc::deleteGalleryItem(DeleteGalleryItem event,
                                                                                        Run& run)
{
    return changeGallery(
        std::move(event.portfolioId),
        [itemId = std::move(event.itemId), index = event.index](QList<PortfolioGalleryItem>& gallery) {
            // By id the item is found wherever it stands now; one that is gone is outside the gallery.
            const qsizetype position = itemId ? positionOf(gallery, *itemId) : index;
            // An id that is not found gives -1 and throws here, so deleting the same item twice by
            // id fails the second time instead of removing its neighbour. Without an id the
            // sender's index is taken, if it lies inside the gallery.
            requireInGallery(position, gallery);
            gallery.removeAt(position);
        },
        DeletingGalleryItem{}, QStringLiteral("delete gallery item"), "Error deleting gallery item: ", run);
}

QCoro::Task<PortfolioManagementBloc::Outcome>
PortfolioManagementBloc::changeGallery(QString portfolioId, std::function<void(QList<PortfolioGalleryItem>&)> edit,
                                       PortfolioManagementState inProgress, QString operation, const char* logLead,
                                       Run& run)
{
    try {
        // Points into m_cache, so it must not be read after a suspension, when another request may
        // have replaced the list. copyWith() below reads it before the store call begins.
        const PortfolioEntity* entry = cached(portfolioId);
        if (!entry)
            co_return PortfolioOperationFailed{QStringLiteral("Portfolio not found"), m_cache};
        // The edit works on a copy, so one that throws leaves the cached portfolio as it was.
        QList<PortfolioGalleryItem> gallery = itemsOf(entry->galleries);
        edit(gallery);
        co_return co_await storeChangedPortfolio<PortfolioOperationFailed>(
            entry->copyWith({.galleries = makeList(std::move(gallery))}), std::move(inProgress), operation, operation,
            run);
    } catch (...) {
        logCaught(logLead);
        if (!run.counts())
            co_return std::nullopt;
        co_return PortfolioOperationFailed{QStringLiteral("Failed to ") + operation + QStringLiteral(". Please try again."),
                                           m_cache};
    }
}

template <class Failed>
QCoro::Task<PortfolioManagementBloc::Outcome>
PortfolioManagementBloc::storeChangedPortfolio(PortfolioEntity changed, PortfolioManagementState inProgress,
                                               QString label, QString operation, Run& run)
{
    return callStore<Failed, PortfolioEntity>(
        {.call = [useCase = m_updatePortfolio, changed](const QString& userId) { return useCase->call(userId, changed); },
         .label = std::move(label),
         .operation = std::move(operation),
         .inProgress = std::move(inProgress),
         .stored = [this](const PortfolioEntity& stored) -> PortfolioManagementState {
             // The version the store returns, not the one that was sent, goes into the cache and
             // the outcome.
             replaceCached(stored.id, stored);
             return PortfolioUpdated{stored, m_cache};
         }},
        run);
}

template <class Failed, class Value>
QCoro::Task<PortfolioManagementBloc::Outcome> PortfolioManagementBloc::callStore(StoreCall<Value> call, Run& run)
{
    // Read once for all attempts, so a retry after a user change does not store under the new
    // user's id.
    const std::optional<QString> userId = currentUserId();
    if (!userId)
        co_return Failed{kNotSignedIn, m_cache};
    // Empty for deletes and status changes, which have shown their state already.
    if (call.inProgress)
        run.show(std::move(*call.inProgress));
    const core::Result<Value> result = co_await core::executeWithTimeoutAndRetry<core::Result<Value>>(
        [store = std::move(call.call), id = *userId] { return store(id); }, call.label, m_retryPolicy);
    // After a user change the answer is dropped here, whether success or failure. No suspension
    // lies between this check and `stored`, so the cache it writes to still belongs to the user
    // who made the request.
    if (!run.counts())
        co_return std::nullopt;
    if (result.isFailure())
        co_return handleError(result.failure(), call.operation);
    co_return call.stored(result.value());
}

// Call it from a catch block, since the log reads the exception in flight. Logging comes first, so
// the exception is recorded even when the result no longer counts and no state is made.
template <class Failed>
PortfolioManagementBloc::Outcome PortfolioManagementBloc::thrown(const char* logLead, const QString& operation,
                                                                 const Run& run) const
{
    logCaught(logLead);
    if (!run.counts())
        return std::nullopt;
    return Failed{QStringLiteral("Failed to ") + operation + QStringLiteral(" portfolio. Please try again."), m_cache};
}

std::optional<QString> PortfolioManagementBloc::currentUserId() const
{
    return m_signedInUser->userId();
}

// Makes a PortfolioOperationFailed whichever request failed; a caller's own `Failed` type comes
// from a missing user or an exception instead. A server failure with the message "busy" reads
// "Server error: busy", while other kinds keep their message out of the text.
PortfolioManagementState PortfolioManagementBloc::handleError(const core::FailurePtr& failure,
                                                              const QString& operation) const
{
    const bool fromServer = failure->kind() == core::FailureKind::server;
    return PortfolioOperationFailed{
        fromServer ? QStringLiteral("Server error: ") + failure->message()
                   : QStringLiteral("Failed to ") + operation + QStringLiteral(" portfolio. Please try again."),
        m_cache};
}

// The pointer leads into m_cache and holds only until the list next changes; it is null when the
// id is not cached.
const PortfolioEntity* PortfolioManagementBloc::cached(const QString& portfolioId) const
{
    for (const PortfolioEntity& portfolio : m_cache) {
        if (portfolio.id == portfolioId)
            return &portfolio;
    }
    return nullptr;
}

void PortfolioManagementBloc::replaceCached(const QString& portfolioId, const PortfolioEntity& portfolio)
{
    const auto at = std::find_if(m_cache.cbegin(), m_cache.cend(),
                                 [&](const PortfolioEntity& p) { return p.id == portfolioId; });
    if (at == m_cache.cend())
        return;
    PortfolioList portfolios = m_cache;
    // The iterator belongs to m_cache, so it is turned into an index, which fits the copy too: a
    // match at the third entry gives 2.
    portfolios[at - m_cache.cbegin()] = portfolio;
    m_cache = portfolios;
}

void PortfolioManagementBloc::followSignedInUser()
{
    if (m_followingUser)
        return;
    m_followingUser = true;
    // Set before connecting, so the first userChanged is compared with the user the cache was
    // begun for.
    m_cacheOwner = currentUserId();
    connect(m_signedInUser.get(), &core::SignedInUserService::userChanged, this,
            &PortfolioManagementBloc::signedInUserChanged);
}

void PortfolioManagementBloc::signedInUserChanged()
{
    const std::optional<QString> userId = currentUserId();
    // A signal that leaves the user the same must not empty the cache or drop running requests.
    if (userId == m_cacheOwner)
        return;
    m_cacheOwner = userId;
    // Comes before the cache is emptied and the initial state goes out, so requests still waiting
    // for the store no longer count and cannot refill the cache with the earlier user's
    // portfolios.
    m_userSessions.advance();
    m_cache = {};
    emitState(PortfolioInitial{});
}

void PortfolioManagementBloc::announceFinished(const core::ViewContext& sender, const PortfolioManagementState& outcome)
{
    // Queued behind the delivery of the outcome, so the sender has seen the state first.
    QMetaObject::invokeMethod(
        this,
        [this, sender, outcome] {
            // Asked when the queued call runs, as the container may have closed since. `sender`
            // and `outcome` are copies, because the frame of serve() they come from may be gone by
            // then; with `this` as context, Qt discards the call if the container is destroyed
            // first.
            if (!isClosed())
                Q_EMIT requestFinished(sender, outcome);
        },
        Qt::QueuedConnection);
}

// The choice is made by member name at compile time, so a new state with a `portfolios` member is
// covered without a change here, and states without one give null. The pointer leads into `state`
// and must not outlive it.
const PortfolioList* portfoliosOf(const PortfolioManagementState& state)
{
    return std::visit(
        [](const auto& s) -> const PortfolioList* {
            if constexpr (requires { s.portfolios; })
                return &s.portfolios;
            else
                return nullptr;
        },
        state);
}

// Works by member name as well: a state given a member called `message` counts as a failure to
// callers of this function, so that name should be kept for failure states. The pointer lives as
// long as `state`.
const QString* failureMessageOf(const PortfolioManagementState& state)
{
    return std::visit(
        [](const auto& s) -> const QString* {
            if constexpr (requires { s.message; })
                return &s.message;
            else
                return nullptr;
        },
        state);
}

} // namespace kv::portfolio
