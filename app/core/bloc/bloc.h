// State containers: events in, states out.
//
//   class ProjectBloc : public kv::core::Bloc<ProjectEvent, ProjectState> {
//   public:
//       ProjectBloc() : Bloc(ProjectState{ProjectInitial{}}) {
//           on(&ProjectBloc::onLoad);
//       }
//   private:
//       QCoro::Task<void> onLoad(LoadProjects event, Emitter& emit);
//   };
//
// - add() queues the event; its handler starts on the next turn of the event loop, in order.
//   Handlers run concurrently: a second event starts while the first one waits.
// - A handler takes its event by value: the coroutine keeps its own copy across every await.
// - emit() changes state() at once; listeners receive the state later, on the UI thread, in
//   the order of the emits. A state equal to the last published one is dropped unless
//   setDeduplicateStates(false); the initial state counts as unpublished.
// - After close() nothing more is published; emits of running handlers are ignored.
// - A handler that throws is caught and logged.
//
// The async rule, for every coroutine of the application (containers, pages, services):
// after a co_await the object the coroutine works for may be gone (a page closed, a container
// closed or destroyed) and a newer operation of the same kind may have started (a second load,
// a sign-out). So before the first co_await take an AsyncGuard, and after every co_await check
// it before touching members or widgets:
//
//       const AsyncGuard guard(this, m_loads.advanced());
//       const auto result = co_await m_getProjects->call(userId);
//       if (!guard.stillCurrent())
//           co_return;
//
// Inside a handler, emit.isDone() is the same check for the container alone. Coroutine lambdas
// never capture: what they need comes in as parameters. A plain QPointer check is for what is
// not the coroutine's owner: a widget passed in, or a reply it waits on.
//
// Three other forms, where "gone" must not end the work:
// - A run that must finish after close (DistributionUploadRun storing its photos) copies what
//   it uses before its first wait and touches no member after it; only its emits stop.
// - A run that must know the project it started on (photo selection's import, sync, removal)
//   holds a Ticket taken at its start, and applies its results only while the container still
//   serves that project.
// - A sender that must hear how its request ended, whatever the container did with it, puts a
//   core::Completer into the event (distribution's UploadRunHandle, the album's
//   AddPageCompletion) and awaits it: the handler completes it on every path.
#pragma once

#include "core/bloc/union.h"
#include "core/logging/log_categories.h"
#include "core/utils/logged_urls.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kv::core {

// The untyped part: closing and the queued delivery hook.
class BlocBase : public QObject {
    Q_OBJECT
public:
    explicit BlocBase(QObject* parent = nullptr) : QObject(parent) {}

    bool isClosed() const { return m_closed; }
    // Stops publishing for good. Running handlers go on, but their emits are ignored.
    virtual void close();

    // A name for log lines: the container's class name.
    QString blocName() const;
    void logHandlerError(const QString& eventText, const QString& error) const;

Q_SIGNALS:
    void closed();

protected:
    // Runs deliver() on a later turn of the event loop, once for any number of calls.
    void scheduleDelivery();
    virtual void deliver() = 0;

private:
    bool m_closed = false;
    bool m_deliveryScheduled = false;
};

// Counts the operations of one kind. Advancing it makes every guard taken before stale.
class Generation {
public:
    quint64 value() const { return m_value; }
    void advance() { ++m_value; }
    // Advances and hands itself on, for a guard of the operation that starts now.
    const Generation& advanced()
    {
        advance();
        return *this;
    }

private:
    quint64 m_value = 0;
};

// Taken before an await, asked after it: is the owner still there (and, for a container, not
// closed), and has no newer operation of the generation started since?
class AsyncGuard {
public:
    explicit AsyncGuard(const QObject* owner)
        : m_owner(owner)
        , m_bloc(qobject_cast<const BlocBase*>(owner) != nullptr)
    {}
    // The generation must belong to the owner, so it lives exactly as long.
    AsyncGuard(const QObject* owner, const Generation& generation)
        : AsyncGuard(owner)
    {
        m_generation = &generation;
        m_value = generation.value();
    }

    bool stillCurrent() const
    {
        if (!m_owner)
            return false;
        if (m_bloc && static_cast<const BlocBase*>(m_owner.data())->isClosed())
            return false;
        return !m_generation || m_generation->value() == m_value;
    }

private:
    QPointer<const QObject> m_owner;
    bool m_bloc = false;
    const Generation* m_generation = nullptr;
    quint64 m_value = 0;
};

// The handle a handler publishes through.
template <class State>
class Emitter {
public:
    Emitter(const BlocBase* bloc, std::function<void(State)> emit)
        : m_alive(bloc), m_emit(std::move(emit))
    {}

    void operator()(State state) const
    {
        if (!isDone())
            m_emit(std::move(state));
    }
    // The container was closed or destroyed: stop touching it.
    bool isDone() const { return !m_alive.stillCurrent(); }

private:
    AsyncGuard m_alive;
    std::function<void(State)> m_emit;
};

// A listener registration; remove it by id, or give it a context object whose death removes it.
using ListenerId = quint64;

template <class EventT, class StateT>
class Bloc : public BlocBase {
public:
    using Event = EventT;
    using State = StateT;
    using Emitter = kv::core::Emitter<State>;

    explicit Bloc(State initial) : m_state(std::move(initial)) {}

    const State& state() const { return m_state; }

    // Queues the event; its handler starts on the next turn of the event loop.
    void add(Event event)
    {
        if (isClosed()) {
            qCWarning(lcApp).noquote() << blocName() << "ignored an event after close:" << textForLog(event);
            return;
        }
        QMetaObject::invokeMethod(
            this, [this, e = std::move(event)]() mutable { startHandler(std::move(e)); }, Qt::QueuedConnection);
    }

    // Which of the states published together (emitted before listeners were told) a listener gets.
    enum class Take { Every, Last };

    // Called with every published state, in order, until the context dies (if one is given) or
    // the listener is removed; with Take::Last, of the states published together only the last.
    ListenerId listen(std::function<void(const State&)> onState, QObject* context = nullptr, Take take = Take::Every)
    {
        const ListenerId id = ++m_nextListenerId;
        m_listeners.push_back({id, QPointer<QObject>(context), context != nullptr, take, std::move(onState)});
        return id;
    }
    void removeListener(ListenerId id)
    {
        std::erase_if(m_listeners, [id](const Listener& l) { return l.id == id; });
    }

    // The distribution container publishes every state, equal or not.
    void setDeduplicateStates(bool on) { m_deduplicate = on; }

protected:
    // Registers the handler of one event case; it takes the case by value.
    template <class Case, class F>
        requires std::is_invocable_r_v<QCoro::Task<void>, F, Case, Emitter&>
    void on(F handler)
    {
        m_handlers[std::type_index(typeid(Case))] = [h = std::move(handler)](Event e, Emitter& emit) {
            return h(std::get<Case>(std::move(e)), emit);
        };
    }
    // A member handler: on(&MyBloc::onLoad).
    template <class Case, class Self>
        requires(!std::is_reference_v<Case>)
    void on(QCoro::Task<void> (Self::*handler)(Case, Emitter&))
    {
        Self* self = static_cast<Self*>(this);
        on<Case>([self, handler](Case e, Emitter& emit) { return (self->*handler)(std::move(e), emit); });
    }

    // Publishing from outside a handler (rare; handlers use their Emitter).
    void emitState(State state)
    {
        if (isClosed())
            return;
        // The initial state was never published, so a first emit equal to it still goes out.
        if (m_deduplicate && m_emitted && state == m_state)
            return;
        m_emitted = true;
        m_state = state;
        onChange(m_state);
        m_pending.push_back(std::move(state));
        scheduleDelivery();
    }
    // Called at once with every state that will be published, after state() took it.
    virtual void onChange(const State&) {}

    void deliver() override
    {
        auto pending = std::exchange(m_pending, {});
        for (const State& s : pending) {
            const bool last = &s == &pending.back();
            if (isClosed())
                return;
            // A listener may add or remove listeners: walk a snapshot of ids, skip removed ones.
            std::vector<ListenerId> ids;
            for (const Listener& l : m_listeners)
                ids.push_back(l.id);
            for (ListenerId id : ids) {
                auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                                       [id](const Listener& l) { return l.id == id; });
                if (it == m_listeners.end() || (it->hasContext && !it->context) || (it->take == Take::Last && !last))
                    continue;
                auto onState = it->onState; // the listener may remove itself while it runs
                onState(s);
                if (isClosed())
                    return;
            }
            std::erase_if(m_listeners, [](const Listener& l) { return l.hasContext && !l.context; });
        }
    }

private:
    using Handler = std::function<QCoro::Task<void>(Event, Emitter&)>;

    struct Listener {
        ListenerId id;
        QPointer<QObject> context;
        bool hasContext;
        Take take;
        std::function<void(const State&)> onState;
    };

    void startHandler(Event event)
    {
        if (isClosed())
            return;
        const auto it = m_handlers.find(std::type_index(std::visit([](const auto& c) -> const std::type_info& {
            return typeid(c);
        }, event)));
        if (it == m_handlers.end()) {
            qCWarning(lcApp).noquote() << blocName() << "has no handler for" << textForLog(event);
            return;
        }
        // Detached: the task runs on by itself and frees itself when done.
        runHandler(QPointer<BlocBase>(this), it->second, std::move(event),
                   [this](State s) { emitState(std::move(s)); });
    }

    // An event's fields may hold download URLs; their tokens stay out of the log.
    static QString textForLog(const Event& event) { return withoutUrlQueries(toText(event)); }

    static QCoro::Task<void> runHandler(QPointer<BlocBase> guard, Handler handler, Event event,
                                        std::function<void(State)> emitFn)
    {
        Emitter emitter(guard, std::move(emitFn));
        // Its text only when a failure is logged: the text of a large event is costly.
        const Event kept = event;
        try {
            co_await handler(std::move(event), emitter);
        } catch (const std::exception& e) {
            if (guard)
                guard->logHandlerError(textForLog(kept), QString::fromUtf8(e.what()));
            else
                qCWarning(lcApp).noquote() << "Handler of" << textForLog(kept) << "failed:"
                                           << withoutUrlQueries(QString::fromUtf8(e.what()));
        } catch (...) {
            if (guard)
                guard->logHandlerError(textForLog(kept), QStringLiteral("unknown error"));
            else
                qCWarning(lcApp).noquote() << "Handler of" << textForLog(kept) << "failed";
        }
    }

    State m_state;
    std::vector<State> m_pending;
    std::vector<Listener> m_listeners;
    std::unordered_map<std::type_index, Handler> m_handlers;
    ListenerId m_nextListenerId = 0;
    bool m_deduplicate = true;
    bool m_emitted = false;
};

} // namespace kv::core
